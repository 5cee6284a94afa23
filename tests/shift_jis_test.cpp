// Shift_JIS names decoded with this system's converter: code page 932's characters, and one
// '_' for each byte that does not decode.
#include "tevidos/shift_jis.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace {

// Checks the decoder against a table of byte strings, then the column count by itself, and last
// the two together. ToUtf8 turns Shift_JIS bytes into UTF-8, and Columns gives the width of such
// UTF-8 text in Shift_JIS bytes. The last test feeds the one into the other, so a change to how
// undecodable bytes are replaced can break it even where the table still passes.
struct DecodeCase {
    const char* what;
    std::string shiftJis;
    std::string utf8;
};

// GoogleTest finds this by argument-dependent lookup and shows the description instead of dumping
// the struct's bytes.
void PrintTo(const DecodeCase& testCase, std::ostream* os) { *os << testCase.what; }

class ShiftJisToUtf8 : public testing::TestWithParam<DecodeCase> {};

TEST_P(ShiftJisToUtf8, DecodesCodePage932) {
    // Without a converter the comparison would say nothing about decoding, so the case stops here.
    ASSERT_TRUE(tevidos::shift_jis::IsAvailable());
    EXPECT_EQ(tevidos::shift_jis::ToUtf8(GetParam().shiftJis), GetParam().utf8);
}

// A lead byte that forms no character with the next byte costs one '_' and only itself: in 85h 40h
// the 40h is read afresh as '@', giving "_@". In 81h A1h the pair is a character, so A1h is not
// taken as half-width katakana.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShiftJisToUtf8,
    testing::Values(
        DecodeCase{"ASCII", "DATA.BIN", "DATA.BIN"},
        DecodeCase{"backslash and tilde stay ASCII", "\\~", "\\~"},
        DecodeCase{"half-width katakana", "\xB1\xB2\xB3\xDE", "ｱｲｳﾞ"},
        DecodeCase{"second byte 5Ch is part of the character", "\x83\x5C\x95\x5C", "ソ表"},
        DecodeCase{"NEC special character", "\x87\x40", "①"},
        DecodeCase{"lead byte at the end", "A\x83", "A_"},
        DecodeCase{"lead byte before a byte no character ends with", "\x81\x39", "_9"},
        DecodeCase{"second byte in the katakana range is part of the character", "\x81\xA1", "■"},
        DecodeCase{"unassigned double-byte code", "\x85\x40\xEB\x40", "_@_@"},
        DecodeCase{"single bytes that are no character", "\x80\xA0\xFD\xFE\xFF", "_____"},
        DecodeCase{"mixed", "\xB6\xDE\xD1\x83\x5C\x80Z", "ｶﾞﾑソ_Z"}, DecodeCase{"empty", "", ""}),
    test_support::ByWhat());

TEST(ShiftJisColumns, CountsTheBytesEachCharacterHasInShiftJis) {
    EXPECT_EQ(tevidos::shift_jis::Columns(""), 0u);
    EXPECT_EQ(tevidos::shift_jis::Columns("A_."), 3u);
    EXPECT_EQ(tevidos::shift_jis::Columns("ｱｲｳﾞ"), 4u);
    EXPECT_EQ(tevidos::shift_jis::Columns("ソ表①"), 6u);
    // Three half-width katakana take 3, the full-width one 2, '_' and 'Z' 1 each: 7.
    EXPECT_EQ(tevidos::shift_jis::Columns("ｶﾞﾑソ_Z"), 7u);
}

// Every text of one or two bytes keeps its width: the listing's columns line up whatever
// bytes a name holds.
TEST(ShiftJisColumns, OfEveryShortTextAreItsBytes) {
    // Covers 256 single bytes and 65,536 pairs, zero bytes included, since the strings are built
    // by length. ASSERT ends the test at the first mismatch instead of reporting thousands.
    for (int first = 0; first < 256; ++first) {
        const std::string one(1, static_cast<char>(first));
        ASSERT_EQ(tevidos::shift_jis::Columns(tevidos::shift_jis::ToUtf8(one)), 1u)
            << "byte " << first;
        for (int second = 0; second < 256; ++second) {
            const std::string two = one + static_cast<char>(second);
            ASSERT_EQ(tevidos::shift_jis::Columns(tevidos::shift_jis::ToUtf8(two)), 2u)
                << "bytes " << first << ", " << second;
        }
    }
}

}  // namespace
