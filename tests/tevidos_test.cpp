// The TEVI-DOS layout on SystemArea bytes in memory: records, names, walk, ranges.
#include "tevidos/tevidos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88/d88.h"
#include "tests/support/case_name.h"
#include "tests/support/coverage.h"
#include "tests/support/d88_writer.h"
#include "tests/support/tevidos_writer.h"
#include "tevidos/area_reader.h"
#include "tevidos/name_encoding.h"

namespace {

using test_support::Coverage;
using tevidos::AreaCoverage;
using tevidos_writer::Bytes;
using tevidos_writer::EndMarker;
using tevidos_writer::Record;

// Checks how TEVI-DOS directories and areas are read, using volumes built in memory. The directory
// tests pass records through Walk, which lays them out as a SystemArea and hands ReadDirectory the
// bytes with a coverage saying which of them count as read from the disk; this constant is the
// coverage with nothing missing. The tests of names, extensions and ranges work on single entries.
// The last two build small D88 images and read them through a D88 object, where the sector range
// set beforehand decides which sectors are looked for.
const AreaCoverage kAllRead = AreaCoverage::Complete(tevidos::kSystemAreaSize, 1024);

// The area is gone once this returns, so the tests rely on the Directory keeping its own copy of
// what it needs.
tevidos::Directory Walk(const std::vector<Bytes>& records, const AreaCoverage& read = kAllRead) {
    const Bytes area = tevidos_writer::SystemArea(records);
    return tevidos::ReadDirectory(area.data(), read);
}

// A record given byte by byte, for names no padding helper would write.
Bytes RawRecord(const std::string& nameAndExtension, std::uint32_t size = 1) {
    // Starts from a blank record, so places the text does not reach hold spaces. The text should
    // be at most 11 bytes, name and extension in one; a longer one runs on towards the size at
    // byte 12.
    Bytes record = Record("", "", size);
    std::copy(nameAndExtension.begin(), nameAndExtension.end(), record.begin());
    return record;
}

struct NameCase {
    const char* what;
    Bytes record;
    std::string outputName;
    // Rows without an encoding test the names as stored.
    tevidos::NameEncoding encoding = tevidos::NameEncoding::kStored;
};

void PrintTo(const NameCase& testCase, std::ostream* os) { *os << testCase.what; }

class OutputName : public testing::TestWithParam<NameCase> {};

// Names read as stored, or decoded from Shift_JIS before the name rules apply.
TEST_P(OutputName, IsNameDotExtensionWithoutSpacesSeparatorsAndControls) {
    // The end marker stops the walk behind the one record under test, as the size check below
    // requires.
    tevidos::Directory directory = Walk({GetParam().record, EndMarker()});
    // Decoding changes the entries in place and must come before OutputName, which builds the name
    // from them.
    tevidos::DecodeNames(directory, GetParam().encoding);
    ASSERT_EQ(directory.entries.size(), 1u);
    EXPECT_EQ(tevidos::OutputName(directory.entries[0]), GetParam().outputName);
}

constexpr tevidos::NameEncoding kShiftJis = tevidos::NameEncoding::kShiftJis;

// Strings with a NUL inside are given their length, 11, or the literal would end at the NUL.
// Several rows hinge on the order of the steps. In "ABCDEFG\x83\x5C" the eighth byte ends the
// name, so 0x5C opens the extension and becomes "_" as a lone backslash; decoding cannot join the
// pair again. In "\x83 \x5C" the space goes first and the two bytes then decode as one character.
// In "A\x80\x85\x40" the two bytes that do not decode become "_" each, and 0x40 survives as "@".
INSTANTIATE_TEST_SUITE_P(
    Records, OutputName,
    testing::Values(
        NameCase{"padded name and extension", Record("DATA", "BIN", 1), "DATA.BIN"},
        NameCase{"inner spaces dropped", Record("MY FILE", "", 1), "MYFILE."},
        NameCase{"blank extension keeps the dot", RawRecord("README     "), "README."},
        NameCase{"leading spaces dropped", RawRecord("  AB    C D"), "AB.CD"},
        NameCase{"NUL ends the name", RawRecord(std::string("AB\0CD   TXT", 11)), "AB.TXT"},
        NameCase{"NUL ends the extension", RawRecord(std::string("NAME    T\0X", 11)), "NAME.T"},
        NameCase{"bytes above 0x7F kept", RawRecord("\xB1\xB2\xB3     \xC3\xDE\xB0"),
                 "\xB1\xB2\xB3.\xC3\xDE\xB0"},
        NameCase{"parent reference", Record("../x", "", 1), ".._x."},
        NameCase{"absolute path", Record("/etc", "", 1), "_etc."},
        NameCase{"drive and backslash", Record("C:\\x", "", 1), "C__x."},
        NameCase{"separator in the extension", Record("A", "/\\:", 1), "A.___"},
        NameCase{"control bytes", Record("\x1B[7m\x01", "\x7F\x1F", 1), "_[7m_.__"},
        // On POSIX systems, which these tests run on; Windows reads the bytes in its code
        // page, where the backslash separates.
        NameCase{"second byte 5Ch is no separator as stored", Record("\x83\x5C", "\x5C", 1),
                 "\x83\x5C._"},
        NameCase{"stored name and extension apart", RawRecord("ABCDEFG\x83\x5C  "),
                 "ABCDEFG\x83._"},
        NameCase{"Shift_JIS katakana", Record("\xC3\xDE\xB0\xC0", "\xCA\xDE\xDD", 1), "ﾃﾞｰﾀ.ﾊﾞﾝ",
                 kShiftJis},
        NameCase{"Shift_JIS second byte 5Ch is no separator", Record("\x83\x5C\x95\x5C", "TXT", 1),
                 "ソ表.TXT", kShiftJis},
        NameCase{"Shift_JIS ten and ability", Record("\x8F\x5C\x94\x5C", "", 1), "十能.",
                 kShiftJis},
        NameCase{"Shift_JIS decoded after the spaces go", RawRecord("\x83 \x5C     TXT"), "ソ.TXT",
                 kShiftJis},
        NameCase{"Shift_JIS name and extension decoded apart", RawRecord("ABCDEFG\x83\x5C  "),
                 "ABCDEFG_._", kShiftJis},
        NameCase{"Shift_JIS separators and controls still replaced", Record("\xB1/\x1B", "\\:", 1),
                 "ｱ__.__", kShiftJis},
        NameCase{"Shift_JIS bytes that do not decode", Record("A\x80\x85\x40", "\x83", 1), "A__@._",
                 kShiftJis}),
    test_support::ByWhat());

TEST(ReadDirectory, DecodesSizesAsTwentyFourBitsAndPlacesFilesBackToBack) {
    // The size bytes are set by hand because Record leaves byte 15 zero. A reader taking 32 bits
    // would see 0xFFFFFFFF here.
    Bytes big = Record("BIG", "", 0);
    big[12] = 0xFF;
    big[13] = 0xFF;
    big[14] = 0xFF;
    big[15] = 0xFF;  // not part of the size
    const tevidos::Directory directory =
        Walk({Record("DATA", "BIN", 0x000100), big, Record("NEXT", "", 3), EndMarker()});
    ASSERT_TRUE(directory.complete);
    ASSERT_EQ(directory.entries.size(), 3u);
    EXPECT_EQ(directory.bytesUsed, 32u + 4 * 16);  // the end marker included
    const std::vector<std::uint32_t> sizes = {256, 0xFFFFFF, 3};
    // A start is the sum of the sizes before it: 0, then 256, then 256 + 16777215 = 16777471.
    const std::vector<std::uint64_t> starts = {0, 256, 256 + 0xFFFFFF};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(directory.entries[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(directory.entries[i].size, sizes[i]);
        EXPECT_EQ(directory.entries[i].start, starts[i]);
    }
}

TEST(ReadDirectory, ImmediateEndMarkerMeansNoFiles) {
    // The record behind the marker must not be listed or counted: 32 bytes and one marker make 48.
    const tevidos::Directory directory = Walk({EndMarker(), Record("AFTER", "", 1)});
    EXPECT_TRUE(directory.complete);
    EXPECT_TRUE(directory.entries.empty());
    EXPECT_EQ(directory.bytesUsed, 48u);
}

TEST(ReadDirectory, WithoutEndMarkerStopsAfterTheLastRecordThatFits) {
    // 318 records fill the area to its last byte, since 32 + 318 * 16 = 5120, which leaves no room
    // for an end marker. Reaching the end of the area this way still counts as a complete
    // directory.
    std::vector<Bytes> records(tevidos::kMaxRecords, Record("F", "", 2));
    const tevidos::Directory directory = Walk(records);
    EXPECT_TRUE(directory.complete);
    ASSERT_EQ(directory.entries.size(), 318u);
    // 317 files of 2 bytes lie before the last one.
    EXPECT_EQ(directory.entries.back().start, 317u * 2);
    EXPECT_EQ(directory.bytesUsed, tevidos::kSystemAreaSize);
}

TEST(ReadDirectory, StopsAtTheFirstRecordNotReadFromTheDisk) {
    // Sectors 0 and 1 of the area read; sector 2 missing: records from offset 2048 on lie
    // in bytes that never came from the disk.
    const AreaCoverage read = Coverage({{1024}, {1024}, {0}, {1024}, {1024}});
    // The end marker lands at 32 + 200 * 16 = 3232, in sector 3, which was read. A walk that
    // skipped the gap would find it and wrongly report a complete directory. The bytes in the gap
    // are filled in memory, so the coverage alone can stop the walk.
    std::vector<Bytes> records(200, Record("F", "", 1));
    records.push_back(EndMarker());

    const tevidos::Directory directory = Walk(records, read);
    EXPECT_FALSE(directory.complete);
    // (2048 - 32) / 16 = 126 records lie before the gap.
    EXPECT_EQ(directory.entries.size(), (2048u - 32u) / 16u);
    EXPECT_EQ(directory.bytesUsed, 2048u);
}

TEST(ReadDirectory, UsesNoByteOfTheRecordAShortSectorCutsInTwo) {
    // Sector 1 delivers 100 bytes: six records of it whole, the seventh only in part.
    const AreaCoverage read = Coverage({{1024}, {100}, {1024}, {1024}, {1024}});
    // The marker lies at 32 + 100 * 16 = 1632, past the 100 bytes that sector 1 delivers, so it
    // must not be seen.
    std::vector<Bytes> records(100, Record("F", "", 1));
    records.push_back(EndMarker());

    const tevidos::Directory directory = Walk(records, read);
    EXPECT_FALSE(directory.complete);
    // Sector 0 holds (1024 - 32) / 16 = 62 records. Of the 100 bytes that follow, 96 make six more
    // and the last 4 are left out of bytesUsed too.
    EXPECT_EQ(directory.entries.size(), 62u + 6u);
    EXPECT_EQ(directory.bytesUsed, 1024u + 6 * 16);
}

TEST(ReadDirectory, EndMarkerBeforeTheUnreadSectorsCompletesTheDirectory) {
    // The marker ends at byte 64, well before the first byte missing at 1124, so what is missing
    // later does not matter.
    const tevidos::Directory directory =
        Walk({Record("ONLY", "", 1), EndMarker()}, Coverage({{1024}, {100}}));
    EXPECT_TRUE(directory.complete);
    EXPECT_EQ(directory.entries.size(), 1u);
    EXPECT_EQ(directory.bytesUsed, 64u);
}

TEST(SameExtension, ComparesAsciiLettersWithoutCase) {
    EXPECT_TRUE(tevidos::SameExtension("BIN", "BIN"));
    EXPECT_TRUE(tevidos::SameExtension("BIN", "bin"));
    EXPECT_TRUE(tevidos::SameExtension("BIN", "bIn"));
    // Neither a shorter nor a longer text matches: the lengths have to agree, a common beginning
    // is not enough.
    EXPECT_FALSE(tevidos::SameExtension("BIN", "BI"));
    EXPECT_FALSE(tevidos::SameExtension("BIN", "BINS"));
    EXPECT_FALSE(tevidos::SameExtension("BIN", ""));
    // No case folding outside ASCII.
    EXPECT_TRUE(tevidos::SameExtension("\xC3\xDE", "\xC3\xDE"));
    // These bytes differ by 0x20, just as ASCII capitals and small letters do, so a comparison
    // that masked that bit in every byte would take them for equal.
    EXPECT_FALSE(tevidos::SameExtension("\xC3\xDE", "\xE3\xFE"));
    EXPECT_TRUE(tevidos::SameExtension("", ""));
}

// The extension as listed: what the rules of names made of the one stored.
TEST(ListedExtension, IsTheEndOfTheOutputName) {
    struct Case {
        std::string name;
        std::string extension;
        std::string listed;
    };
    // "A.B" with "C" shows that a dot inside the name does not start the extension, and README
    // that a blank extension is listed as empty although the output name ends in a dot.
    for (const Case& test : std::vector<Case>{{"X", "/", "_"},
                                              {"A.B", "C", "C"},
                                              {"README", "", ""},
                                              {"CON", "\x1B:", "__"},
                                              {"DATA", "bin", "bin"}}) {
        tevidos::DirEntry entry;
        entry.name = test.name;
        entry.extension = test.extension;
        EXPECT_EQ(tevidos::ListedExtension(entry), test.listed)
            << test.name << '.' << test.extension;
    }
}

TEST(FileRange, IsCutAtTheEndOfTheDataBuffer) {
    tevidos::DirEntry entry;
    // 2000000 + 100000 runs past the buffer, so the end is cut while the beginning stays.
    entry.start = 2000000;
    entry.size = 100000;
    EXPECT_EQ(tevidos::FileRange(entry).begin, 2000000u);
    EXPECT_EQ(tevidos::FileRange(entry).end, tevidos::kDataBufferSize);
    // A start beyond the buffer leaves an empty range, not one whose end lies before its
    // beginning.
    entry.start = 5000000;
    EXPECT_EQ(tevidos::FileRange(entry).begin, tevidos::FileRange(entry).end);
    entry.start = 0;
    EXPECT_EQ(tevidos::FileRange(entry).end, 100000u);
}

// An area is read as the disk's sector range steps: a disk of four sectors a track read with
// that range delivers every sector, and with the range of nine a gap after each fourth.
TEST(ReadArea, StepsWithTheDisksSectorRange) {
    d88_writer::Disk small;
    for (int track = 0; track < 2; ++track) {
        for (int r = 1; r <= 4; ++r) {
            d88_writer::Sector sector;
            sector.h = static_cast<std::uint8_t>(track);
            sector.r = static_cast<std::uint8_t>(r);
            // The seeds run from 1 to 8 across both tracks, so each sector has its own contents
            // and one read out of order would show.
            sector.data = tevidos_writer::Pattern(1024, static_cast<std::uint8_t>(track * 4 + r));
            small.tracks[track].push_back(sector);
        }
    }
    const Bytes image = d88_writer::ImageBytes({small});
    d88::D88 disk;
    disk.OpenInPlace(image);
    ASSERT_TRUE(disk.SelectDisk(0));
    Bytes area(8 * 1024);
    // With this range the sector after 4 is the first of the next track, so eight sectors cover
    // both tracks.
    disk.SetSectorRange(1, 4);
    EXPECT_EQ(
        tevidos::ReadArea(disk, {0, 0, 0, 1}, area.data(), area.size()).BytesRead(0, area.size()),
        area.size());
    Bytes expected;
    for (int sector = 1; sector <= 8; ++sector) {
        const Bytes bytes = tevidos_writer::Pattern(1024, static_cast<std::uint8_t>(sector));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(area, expected);
    // Now the step to track 1 would come after sector 9 only. The eight sectors asked for end at
    // 8, so half of them are missing.
    disk.SetSectorRange(1, 9);
    // Sectors 1 to 4 of track 0, then 5 to 8 that it lacks.
    EXPECT_EQ(
        tevidos::ReadArea(disk, {0, 0, 0, 1}, area.data(), area.size()).BytesRead(0, area.size()),
        4 * 1024u);
}

// An area compared as it is read is the same as the bytes ReadArea gives, the sectors it
// lacks as zeros, and differs from them in any one byte, with the same bytes counted read.
TEST(CompareArea, TellsTheBytesReadFromAnyOther) {
    d88_writer::Disk small;
    for (int r = 1; r <= 4; ++r) {
        d88_writer::Sector sector;
        sector.r = static_cast<std::uint8_t>(r);
        sector.data = tevidos_writer::Pattern(1024, static_cast<std::uint8_t>(r));
        small.tracks[0].push_back(sector);
    }
    const Bytes image = d88_writer::ImageBytes({small});
    d88::D88 disk;
    disk.OpenInPlace(image);
    ASSERT_TRUE(disk.SelectDisk(0));
    disk.SetSectorRange(1, 9);
    // Sectors 1 to 4 and then 5 to 7, which the track lacks.
    Bytes read(7 * 1024 - 10);
    ASSERT_EQ(
        tevidos::ReadArea(disk, {0, 0, 0, 1}, read.data(), read.size()).BytesRead(0, read.size()),
        4 * 1024u);
    // The first byte, the last of a sector, one in a missing sector, the last of the area, and the
    // size itself, which changes nothing.
    for (const std::size_t changed :
         {std::size_t{0}, std::size_t{2047}, std::size_t{5000}, read.size() - 1, read.size()}) {
        Bytes expected = read;
        // Byte 5000 lies past the 4096 bytes read and is zero in the area, so flipping it checks
        // that missing sectors are compared as zeros.
        if (changed < read.size()) expected[changed] ^= 0x01;
        // Starts as false, so the unchanged round passes only if CompareArea sets it.
        bool same = false;
        const tevidos::AreaCoverage coverage =
            tevidos::CompareArea(disk, {0, 0, 0, 1}, expected.data(), expected.size(), same);
        EXPECT_EQ(same, changed == read.size()) << "byte " << changed << " changed";
        // The count is the same after a difference in byte 0, so the comparison may not stop early
        // at the first mismatch.
        EXPECT_EQ(coverage.BytesRead(0, read.size()), 4 * 1024u);
    }
}

}  // namespace
