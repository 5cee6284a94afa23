// The catalogue's texts and checksums: every string valid UTF-8, and the checksums as the
// standard test vectors give them.
#include "records/catalogue.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "records/checksums.h"
#include "records/json_line.h"
#include "tests/support/case_name.h"

namespace {

// The writer gets text, and a parser must give back valid; the two differ only where text holds
// bytes that are not UTF-8.
struct Utf8Case {
    const char* what;
    std::string text;
    std::string valid;
};

void PrintTo(const Utf8Case& testCase, std::ostream* os) { *os << testCase.what; }

class JsonString : public testing::TestWithParam<Utf8Case> {};

// Read back by a JSON parser, which refuses text that is not UTF-8.
TEST_P(JsonString, ReplacesEachByteOfNoCharacter) {
    std::string text;
    {
        // The block ends the writer's life before the text is parsed, so whatever it adds on
        // destruction is already there.
        records::JsonLine line(text);
        line.String("text", GetParam().text);
    }
    EXPECT_EQ(nlohmann::json::parse(text)["text"], GetParam().valid);
}

// One replacement character, EF BF BD, comes back for each offending byte, not for each broken
// sequence: the three bytes of the surrogate ED A0 80 become three of them. In the Shift_JIS case
// only 83 is replaced; the second byte, 5C, is a plain ASCII backslash and comes back as one.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonString,
    testing::Values(Utf8Case{"ASCII", "README.TXT", "README.TXT"},
                    Utf8Case{"characters of two to four bytes", "ä表😀", "ä表😀"},
                    Utf8Case{"Shift_JIS bytes", "\x83\x5C.DAT", "\xEF\xBF\xBD\\.DAT"},
                    Utf8Case{"a character cut short", "A\xE8\xA1", "A\xEF\xBF\xBD\xEF\xBF\xBD"},
                    Utf8Case{"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    Utf8Case{"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    Utf8Case{"past U+10FFFF", "\xF4\x90\x80\x80",
                             "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    test_support::ByWhat());

// Uses a fresh stream for each call, so the result cannot depend on earlier texts; the two stream
// tests below take it as their reference.
records::Checksums Of(const std::string& text) {
    records::ChecksumStream stream;
    stream.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return stream.Finish();
}

TEST(Checksums, AreTheStandardOnes) {
    EXPECT_EQ(Of("").Crc32Text(), "00000000");
    EXPECT_EQ(Of("").Sha1Text(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Of("123456789").Crc32Text(), "cbf43926");
    EXPECT_EQ(Of("abc").Sha1Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// One stream serves file after file: what the first held counts for nothing in the next.
TEST(Checksums, OfAStreamFinishedBeforeAreTheNextBytesAlone) {
    records::ChecksumStream stream;
    // The empty text comes last: it adds no bytes, so state left over from 123456789 would show
    // directly in its checksums.
    for (const std::string text : {"abc", "123456789", ""}) {
        stream.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        const records::Checksums next = stream.Finish();
        EXPECT_EQ(next.Crc32Text(), Of(text).Crc32Text()) << text;
        EXPECT_EQ(next.Sha1Text(), Of(text).Sha1Text()) << text;
    }
}

TEST(Checksums, OfAStreamInPiecesAreThoseOfTheWhole) {
    const std::string text(100000, 'x');
    records::ChecksumStream stream;
    // 7777 is no multiple of SHA-1's 64-byte block (121 blocks and 33 bytes), so these pieces end
    // inside a block. Twelve full pieces make 93,324 bytes, and substr cuts the thirteenth to the
    // remaining 6,676.
    for (std::size_t at = 0; at < text.size(); at += 7777) {
        const std::string piece = text.substr(at, 7777);
        stream.Add(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    }
    const records::Checksums pieces = stream.Finish();
    EXPECT_EQ(pieces.Crc32Text(), Of(text).Crc32Text());
    EXPECT_EQ(pieces.Sha1Text(), Of(text).Sha1Text());
}

// A line of every kind of member, read back by a JSON parser: strings with every character
// that needs escaping, and numbers at their limits.
TEST(JsonLine, IsReadBackAsWritten) {
    const std::string awkward = std::string("\"\\/\n\r\t\b\x01\x1F\x7F") + "表\0end";
    std::string text;
    {
        records::JsonLine line(text);
        line.String("text", awkward);
        line.Number("most", std::uint64_t{18446744073709551615u});
        // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit
        // literal.
        line.Number("least", std::int64_t{-9223372036854775807 - 1});
        line.Bool("yes", true);
        line.Null("none");
        line.Numbers("statuses", {0x00, 0xB0, 0xFF});
        line.Numbers("empty", {});
    }
    ASSERT_EQ(text.back(), '\n');
    // The first line feed found is the closing one, so the one inside the awkward string must have
    // been written as an escape.
    EXPECT_EQ(text.find('\n'), text.size() - 1);  // one line
    const nlohmann::json read = nlohmann::json::parse(text);
    EXPECT_EQ(read["text"], awkward);
    // Fetched as a 64-bit integer, since a double would round this value up to 2^64.
    EXPECT_EQ(read["most"].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_EQ(read["least"].get<std::int64_t>(), -9223372036854775807 - 1);
    EXPECT_EQ(read["yes"], true);
    EXPECT_TRUE(read["none"].is_null());
    EXPECT_EQ(read["statuses"], nlohmann::json::array({0, 0xB0, 0xFF}));
    EXPECT_EQ(read["empty"], nlohmann::json::array());
    EXPECT_EQ(read.size(), 7u);
}

}  // namespace
