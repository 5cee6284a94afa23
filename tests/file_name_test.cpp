// File names from the disk made safe to create on each system.
#include "tevidos/file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace {

// Each case hands a raw name to the function under test and compares the whole result with the
// expected name beside it. WindowsFileName is tried on forbidden characters and device names,
// ShiftJisFileName on names whose double-byte characters have to stay whole. The cases that come
// back unchanged mark where replacing has to stop.
struct WindowsNameCase {
    const char* what;
    std::string name;
    std::string written;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct.
void PrintTo(const WindowsNameCase& testCase, std::ostream* os) { *os << testCase.what; }

class WindowsName : public testing::TestWithParam<WindowsNameCase> {};

TEST_P(WindowsName, HoldsNoForbiddenCharacterAndNamesNoDevice) {
    EXPECT_EQ(tevidos::WindowsFileName(GetParam().name), GetParam().written);
}

// A device is recognised by the text before the dot, in either case: nul.txt gains an underscore,
// A.CON does not. COM7 and LPT9 count, as does a superscript digit, whether the single byte B9h or
// the UTF-8 pair C2h B2h; LPT0 and a bare COM do not. Some literals are split before an A because
// a hex escape takes in every hex digit that follows.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsName,
    testing::Values(
        WindowsNameCase{"plain", "DATA.BIN", "DATA.BIN"},
        WindowsNameCase{"forbidden characters", "A<B>C\"D|E?F*.G:H", "A_B_C_D_E_F_.G_H"},
        WindowsNameCase{"control bytes",
                        "\x01"
                        "A\x1F.\x7F",
                        "_A_._"},
        WindowsNameCase{"separators", "../x.", ".._x."},
        WindowsNameCase{"bytes above 0x7F kept", "\xB1\xB2.\xC3", "\xB1\xB2.\xC3"},
        WindowsNameCase{"device", "CON.", "_CON."},
        WindowsNameCase{"device with extension", "nul.txt", "_nul.txt"},
        WindowsNameCase{"device in mixed case", "Com7.BIN", "_Com7.BIN"},
        WindowsNameCase{"printer port", "LPT9.", "_LPT9."},
        WindowsNameCase{"device name only after the dot", "A.CON", "A.CON"},
        WindowsNameCase{"longer than a device", "CONS.", "CONS."},
        WindowsNameCase{"port without number", "COM.", "COM."},
        WindowsNameCase{"port zero", "LPT0.", "LPT0."},
        WindowsNameCase{"console input", "CONIN$.", "_CONIN$."},
        WindowsNameCase{"console output with extension", "conout$.txt", "_conout$.txt"},
        WindowsNameCase{"longer than console output", "CONOUT$$.", "CONOUT$$."},
        WindowsNameCase{"port with a superscript one, as stored", "COM\xB9.BIN", "_COM\xB9.BIN"},
        WindowsNameCase{"printer port with a superscript three, as stored", "lpt\xB3.",
                        "_lpt\xB3."},
        WindowsNameCase{"port with a superscript two, decoded", "COM\xC2\xB2.", "_COM\xC2\xB2."},
        WindowsNameCase{"port with a byte that is no superscript digit", "COM\xB4.", "COM\xB4."},
        WindowsNameCase{"port with a superscript and more",
                        "COM\xB9"
                        "A.",
                        "COM\xB9"
                        "A."}),
    test_support::ByWhat());

// Stored Shift_JIS names: the second byte of a double-byte character is part of it, 5Ch
// (ソ 83h 5Ch, 表 95h 5Ch, 十 8Fh 5Ch, 能 94h 5Ch) too; every other 5Ch is a backslash.
struct ShiftJisNameCase {
    const char* what;
    std::string name;
    std::string written;
};

void PrintTo(const ShiftJisNameCase& testCase, std::ostream* os) { *os << testCase.what; }

class ShiftJisName : public testing::TestWithParam<ShiftJisNameCase> {};

TEST_P(ShiftJisName, KeepsTheSecondBytesOfItsCharacters) {
    EXPECT_EQ(tevidos::ShiftJisFileName(GetParam().name), GetParam().written);
}

// A first byte keeps the next byte only if that can be a second byte. In 83h 2Eh 5Ch the dot
// cannot, so the 5Ch stands alone and becomes an underscore. A slash, colon or control byte after
// 83h is replaced too. A name that ends in 83h keeps it, with no second byte to look for.
INSTANTIATE_TEST_SUITE_P(
    Names, ShiftJisName,
    testing::Values(
        ShiftJisNameCase{"software collection", "\x83\x5C\x83\x74\x83\x67\x8F\x57.TXT",
                         "\x83\x5C\x83\x74\x83\x67\x8F\x57.TXT"},
        ShiftJisNameCase{"table, ten and ability", "\x95\x5C\x8F\x5C\x94\x5C.DAT",
                         "\x95\x5C\x8F\x5C\x94\x5C.DAT"},
        ShiftJisNameCase{"first byte of the upper range", "\xE0\x5C\xFC\x5C.", "\xE0\x5C\xFC\x5C."},
        ShiftJisNameCase{"backslash alone", "A\\B.TXT", "A_B.TXT"},
        ShiftJisNameCase{"backslash after a katakana, no first byte", "\xB1\x5C.", "\xB1_."},
        ShiftJisNameCase{"backslash after A0h, no first byte", "\xA0\x5C.", "\xA0_."},
        ShiftJisNameCase{"backslash after FDh, no first byte", "\xFD\x5C.", "\xFD_."},
        // A first byte takes the byte after it, so the 5Ch after a pair stands alone.
        ShiftJisNameCase{"backslash after a whole character", "\x83\x5C\x5C.", "\x83\x5C_."},
        ShiftJisNameCase{"first byte as a second byte", "\x83\x83\x5C.", "\x83\x83_."},
        ShiftJisNameCase{"backslash after a first byte without its second", "\x83.\x5C", "\x83._"},
        ShiftJisNameCase{"separators and controls after a first byte", "\x83/\x83:\x83\x1B.",
                         "\x83_\x83_\x83_."},
        ShiftJisNameCase{"first byte last", "AB\x83", "AB\x83"}),
    test_support::ByWhat());

// What reaches a terminal: every control character, the C1 controls in UTF-8 too, becomes
// '_' byte for byte; the bytes around them, and other characters of two bytes, stay.
struct ControlCase {
    const char* what;
    std::string text;
    std::string shown;
};

void PrintTo(const ControlCase& testCase, std::ostream* os) { *os << testCase.what; }

class ControlFree : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlFree, TakesEveryControlCharacter) {
    EXPECT_EQ(tevidos::ControlFreeText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ControlFree,
    testing::Values(ControlCase{"line ends", "a\nb\r\n", "a_b__"},
                    ControlCase{"escape and delete", "\x1B[7m\x7F", "_[7m_"},
                    ControlCase{"first and last C1 control", "\xC2\x80x\xC2\x9F", "__x__"},
                    ControlCase{"control sequence introducer",
                                "\xC2\x9B"
                                "7m",
                                "__7m"},
                    ControlCase{"no-break space and the characters after the controls",
                                "\xC2\xA0\xC2\xB2\xC3\x80", "\xC2\xA0\xC2\xB2\xC3\x80"},
                    ControlCase{"a lead byte alone at the end", "a\xC2", "a\xC2"},
                    ControlCase{"a byte of a C1 control alone", "\x85\x9B", "\x85\x9B"}),
    test_support::ByWhat());

// "." and ".." name folders on every system: as file names each dot is '_'; other names of
// dots, and names that only hold dots, stay.
TEST(UndottedName, GivesDotNamesAFileName) {
    EXPECT_EQ(tevidos::UndottedName("."), "_");
    EXPECT_EQ(tevidos::UndottedName(".."), "__");
    EXPECT_EQ(tevidos::UndottedName("..."), "...");
    EXPECT_EQ(tevidos::UndottedName(".A"), ".A");
    EXPECT_EQ(tevidos::UndottedName("A."), "A.");
}

// A decoded name is UTF-8, and loses its C1 controls; a stored one is the disk's bytes.
TEST(SafeFileName, TakesC1ControlsFromDecodedNamesOnly) {
    EXPECT_EQ(tevidos::SafeFileName("A\xC2\x85.B", tevidos::NameEncoding::kShiftJis), "A__.B");
    EXPECT_EQ(tevidos::SafeFileName("\xC2\x85.B", tevidos::NameEncoding::kStored), "\xC2\x85.B");
}

}  // namespace
