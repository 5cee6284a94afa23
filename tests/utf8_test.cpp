// The one UTF-8 reader: the shortest form of each code point is a character, every other
// byte one on its own.
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace {

// Feeds single byte sequences to common::utf8::Read and whole strings to common::utf8::Count. Each
// row of the table below becomes one test of Utf8Read, which compares code point, length and
// validity. The rows stand on both sides of the limits between lengths, and a refused sequence
// expects its first byte back with length 1.
struct ReadCase {
    const char* what;
    // A std::string, not a C string, so that the NUL row can hold its one zero byte.
    std::string text;
    char32_t codePoint;  // for a byte on its own, that byte
    std::size_t length;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase.
void PrintTo(const ReadCase& testCase, std::ostream* os) { *os << testCase.what; }

class Utf8Read : public testing::TestWithParam<ReadCase> {};

TEST_P(Utf8Read, TakesOnlyTheShortestFormOfACodePoint) {
    const common::utf8::Character character = common::utf8::Read(GetParam().text, 0);
    EXPECT_EQ(character.codePoint, GetParam().codePoint);
    EXPECT_EQ(character.length, GetParam().length);
    EXPECT_EQ(character.valid, GetParam().valid);
}

// The refused rows would decode to something if only their bits were joined: E0 80 AA to 2Ah, ED
// A0 80 to the surrogate D800h, F4 90 80 80 to 110000h.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Read,
    testing::Values(ReadCase{"ASCII", "A", 'A', 1, true},
                    ReadCase{"NUL", std::string(1, '\0'), 0, 1, true},
                    ReadCase{"last of one byte", "\x7F", 0x7F, 1, true},
                    ReadCase{"first of two bytes", "\xC2\x80", 0x80, 2, true},
                    ReadCase{"last of two bytes", "\xDF\xBF", 0x7FF, 2, true},
                    ReadCase{"first of three bytes", "\xE0\xA0\x80", 0x800, 3, true},
                    ReadCase{"katakana", "ソ", 0x30BD, 3, true},
                    ReadCase{"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
                    ReadCase{"first after the surrogates", "\xEE\x80\x80", 0xE000, 3, true},
                    ReadCase{"last of three bytes", "\xEF\xBF\xBF", 0xFFFF, 3, true},
                    ReadCase{"first of four bytes", "\xF0\x90\x80\x80", 0x10000, 4, true},
                    ReadCase{"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
                    ReadCase{"only the first character", "AB", 'A', 1, true},
                    ReadCase{"overlong two bytes", "\xC1\x92", 0xC1, 1, false},
                    ReadCase{"overlong NUL", "\xC0\x80", 0xC0, 1, false},
                    ReadCase{"overlong three bytes", "\xE0\x80\xAA", 0xE0, 1, false},
                    ReadCase{"overlong four bytes", "\xF0\x8F\xBF\xBF", 0xF0, 1, false},
                    ReadCase{"surrogate", "\xED\xA0\x80", 0xED, 1, false},
                    ReadCase{"past U+10FFFF", "\xF4\x90\x80\x80", 0xF4, 1, false},
                    ReadCase{"lead byte of no length", "\xF5\x80\x80\x80", 0xF5, 1, false},
                    ReadCase{"FFh", "\xFF", 0xFF, 1, false},
                    ReadCase{"continuation alone", "\x80", 0x80, 1, false},
                    ReadCase{"cut off", "\xE3\x82", 0xE3, 1, false},
                    ReadCase{"continuation missing", "\xE3\x82Z", 0xE3, 1, false}),
    test_support::ByWhat());

TEST(Utf8Count, CountsEachByteOfNoCharacterAsOne) {
    EXPECT_EQ(common::utf8::Count(""), 0u);
    EXPECT_EQ(common::utf8::Count("ABC"), 3u);
    EXPECT_EQ(common::utf8::Count("ﾃｷｽ"), 3u);
    // The lead byte lacks its third byte and counts as one, then 82h counts as another.
    EXPECT_EQ(common::utf8::Count("\xE3\x82"), 2u);
    // The literal is split because a hex escape takes every hex digit after it: the A would join
    // \xAA. Three lone bytes and the A make 4.
    EXPECT_EQ(common::utf8::Count("\xE0\x80\xAA"
                                  "A"),
              4u);
}

}  // namespace
