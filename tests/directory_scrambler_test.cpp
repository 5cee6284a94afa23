// The directory transform on single entries with every kind of marker, and on several
// entries side by side.
#include "scrambler/directory_scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/kz2_writer.h"

namespace {

using kz2_writer::Bytes;
using kz2_writer::Entry;

struct EntryCase {
    const char* name;
    Bytes before;
    int runs;
    Bytes after;
};

// Names the case in test listings in place of its bytes.
void PrintTo(const EntryCase& testCase, std::ostream* out) { *out << testCase.name; }

class ScrambleEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ScrambleEntryTest, ComplementsUnderTheMarkerRule) {
    const EntryCase& c = GetParam();
    Bytes entry = c.before;
    for (int run = 0; run < c.runs; ++run) scrambler::ScrambleDirectory(entry.data(), entry.size());
    EXPECT_EQ(entry, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, ScrambleEntryTest,
    ::testing::Values(
        EntryCase{"BothZero", Entry(false, 0x00, 0x00), 1, Entry(true, 0xFF, 0xFF)},
        EntryCase{"OnlySecondSet", Entry(false, 0x00, 0x05), 1, Entry(true, 0xFF, 0x05)},
        EntryCase{"OnlyFirstSet", Entry(false, 0x10, 0x00), 1, Entry(true, 0xEF, 0xFF)},
        EntryCase{"BothSet", Entry(false, 0x12, 0x34), 1, Entry(false, 0x12, 0x34)},
        EntryCase{"FirstAllOnesOnce", Entry(false, 0xFF, 0x00), 1, Entry(true, 0x00, 0xFF)},
        EntryCase{"FirstAllOnesTwice", Entry(false, 0xFF, 0x00), 2, Entry(false, 0xFF, 0xFF)}),
    [](const ::testing::TestParamInfo<EntryCase>& testCase) {
        return std::string(testCase.param.name);
    });

// Each entry is judged by its own markers, and every entry up to the last is reached.
TEST(ScrambleDirectoryTest, TreatsEachEntryOnItsOwn) {
    Bytes directory;
    for (const Bytes& entry : {Entry(false, 0, 0), Entry(false, 1, 1), Entry(false, 0, 0)}) {
        directory.insert(directory.end(), entry.begin(), entry.end());
    }
    Bytes expected;
    for (const Bytes& entry :
         {Entry(true, 0xFF, 0xFF), Entry(false, 1, 1), Entry(true, 0xFF, 0xFF)}) {
        expected.insert(expected.end(), entry.begin(), entry.end());
    }

    scrambler::ScrambleDirectory(directory.data(), directory.size());
    EXPECT_EQ(directory, expected);
}

}  // namespace
