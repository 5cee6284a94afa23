// The directory transform on single entries with every kind of marker, and on several
// entries side by side.
#include "directory_scrambler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Entry = std::array<std::uint8_t, kEntrySize>;

// An entry with distinct, nonzero bytes 0 to 17 (complemented when flipped) and the
// given marker bytes 18 and 19.
Entry MakeEntry(bool flipped, std::uint8_t marker18, std::uint8_t marker19) {
    Entry entry{};
    for (std::size_t i = 0; i < 18; ++i) {
        const auto plain = static_cast<std::uint8_t>(0x31 + 7 * i);
        entry[i] = flipped ? static_cast<std::uint8_t>(~plain) : plain;
    }
    entry[18] = marker18;
    entry[19] = marker19;
    return entry;
}

struct EntryCase {
    const char* name;
    Entry before;
    int runs;
    Entry after;
};

// Names the case in test listings in place of its bytes.
void PrintTo(const EntryCase& testCase, std::ostream* out) { *out << testCase.name; }

class ScrambleEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ScrambleEntryTest, ComplementsUnderTheMarkerRule) {
    const EntryCase& c = GetParam();
    Entry entry = c.before;
    for (int run = 0; run < c.runs; ++run) ScrambleDirectory(entry.data(), entry.size());
    EXPECT_EQ(entry, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, ScrambleEntryTest,
    ::testing::Values(
        EntryCase{"BothZero", MakeEntry(false, 0x00, 0x00), 1, MakeEntry(true, 0xFF, 0xFF)},
        EntryCase{"OnlySecondSet", MakeEntry(false, 0x00, 0x05), 1, MakeEntry(true, 0xFF, 0x05)},
        EntryCase{"OnlyFirstSet", MakeEntry(false, 0x10, 0x00), 1, MakeEntry(true, 0xEF, 0xFF)},
        EntryCase{"BothSet", MakeEntry(false, 0x12, 0x34), 1, MakeEntry(false, 0x12, 0x34)},
        EntryCase{"FirstAllOnesOnce", MakeEntry(false, 0xFF, 0x00), 1, MakeEntry(true, 0x00, 0xFF)},
        EntryCase{"FirstAllOnesTwice", MakeEntry(false, 0xFF, 0x00), 2,
                  MakeEntry(false, 0xFF, 0xFF)}),
    [](const ::testing::TestParamInfo<EntryCase>& testCase) {
        return std::string(testCase.param.name);
    });

// Each entry is judged by its own markers, and every entry up to the last is reached.
TEST(ScrambleDirectoryTest, TreatsEachEntryOnItsOwn) {
    const std::vector<Entry> before = {MakeEntry(false, 0, 0), MakeEntry(false, 1, 1),
                                       MakeEntry(false, 0, 0)};
    const std::vector<Entry> after = {MakeEntry(true, 0xFF, 0xFF), MakeEntry(false, 1, 1),
                                      MakeEntry(true, 0xFF, 0xFF)};
    std::vector<std::uint8_t> directory;
    for (const Entry& entry : before) directory.insert(directory.end(), entry.begin(), entry.end());
    std::vector<std::uint8_t> expected;
    for (const Entry& entry : after) expected.insert(expected.end(), entry.begin(), entry.end());

    ScrambleDirectory(directory.data(), directory.size());
    EXPECT_EQ(directory, expected);
}

}  // namespace
