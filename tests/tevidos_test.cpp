// The TEVI-DOS layout on SystemArea bytes in memory: records, names, walk, ranges.
#include "tevidos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "file_name.h"
#include "tevidos_writer.h"

namespace {

using tevidos::AreaCoverage;
using tevidos_writer::Bytes;
using tevidos_writer::EndMarker;
using tevidos_writer::Record;

const AreaCoverage kAllRead = AreaCoverage::Complete(tevidos::kSystemAreaSize, 1024);

tevidos::Directory Walk(const std::vector<Bytes>& records, const AreaCoverage& read = kAllRead) {
    const Bytes area = tevidos_writer::SystemArea(records);
    return tevidos::ReadDirectory(area.data(), read);
}

// A record given byte by byte, for names no padding helper would write.
Bytes RawRecord(const std::string& nameAndExtension, std::uint32_t size = 1) {
    Bytes record = Record("", "", size);
    std::copy(nameAndExtension.begin(), nameAndExtension.end(), record.begin());
    return record;
}

struct NameCase {
    const char* what;
    Bytes record;
    std::string outputName;
};

void PrintTo(const NameCase& testCase, std::ostream* os) { *os << testCase.what; }

class OutputName : public testing::TestWithParam<NameCase> {};

TEST_P(OutputName, IsNameDotExtensionWithoutSpacesAndSeparators) {
    const tevidos::Directory directory = Walk({GetParam().record, EndMarker()});
    ASSERT_EQ(directory.entries.size(), 1u);
    EXPECT_EQ(tevidos::OutputName(directory.entries[0]), GetParam().outputName);
}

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
        NameCase{"separator in the extension", Record("A", "/\\:", 1), "A.___"}),
    test_support::ByWhat());

TEST(ReadDirectory, DecodesSizesAsTwentyFourBitsAndPlacesFilesBackToBack) {
    Bytes big = Record("BIG", "", 0);
    big[12] = 0xFF;
    big[13] = 0xFF;
    big[14] = 0xFF;
    big[15] = 0xFF;  // not part of the size
    const tevidos::Directory directory =
        Walk({Record("DATA", "BIN", 0x000100), big, Record("NEXT", "", 3), EndMarker()});
    ASSERT_TRUE(directory.complete);
    ASSERT_EQ(directory.entries.size(), 3u);
    const std::vector<std::uint32_t> sizes = {256, 0xFFFFFF, 3};
    const std::vector<std::uint64_t> starts = {0, 256, 256 + 0xFFFFFF};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(directory.entries[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(directory.entries[i].size, sizes[i]);
        EXPECT_EQ(directory.entries[i].start, starts[i]);
    }
}

TEST(ReadDirectory, ImmediateEndMarkerMeansNoFiles) {
    const tevidos::Directory directory = Walk({EndMarker(), Record("AFTER", "", 1)});
    EXPECT_TRUE(directory.complete);
    EXPECT_TRUE(directory.entries.empty());
}

TEST(ReadDirectory, WithoutEndMarkerStopsAfterTheLastRecordThatFits) {
    std::vector<Bytes> records(tevidos::kMaxRecords, Record("F", "", 2));
    const tevidos::Directory directory = Walk(records);
    EXPECT_TRUE(directory.complete);
    ASSERT_EQ(directory.entries.size(), 318u);
    EXPECT_EQ(directory.entries.back().start, 317u * 2);
}

TEST(ReadDirectory, StopsAtTheFirstRecordNotReadFromTheDisk) {
    // Sectors 0 and 1 of the area read; sector 2 missing: records from offset 2048 on lie
    // in bytes that never came from the disk.
    AreaCoverage read(1024);
    read.AddSector(1024);
    read.AddSector(1024);
    read.AddSector(0);
    read.AddSector(1024);
    read.AddSector(1024);
    std::vector<Bytes> records(200, Record("F", "", 1));
    records.push_back(EndMarker());

    const tevidos::Directory directory = Walk(records, read);
    EXPECT_FALSE(directory.complete);
    EXPECT_EQ(directory.entries.size(), (2048u - 32u) / 16u);
}

TEST(ReadDirectory, EndMarkerBeforeTheUnreadSectorsCompletesTheDirectory) {
    AreaCoverage read(1024);
    read.AddSector(1024);
    read.AddSector(100);
    const tevidos::Directory directory = Walk({Record("ONLY", "", 1), EndMarker()}, read);
    EXPECT_TRUE(directory.complete);
    EXPECT_EQ(directory.entries.size(), 1u);
}

TEST(HasExtension, ComparesAsciiLettersWithoutCase) {
    tevidos::DirEntry entry;
    entry.extension = "BIN";
    EXPECT_TRUE(tevidos::HasExtension(entry, "BIN"));
    EXPECT_TRUE(tevidos::HasExtension(entry, "bin"));
    EXPECT_TRUE(tevidos::HasExtension(entry, "bIn"));
    EXPECT_FALSE(tevidos::HasExtension(entry, "BI"));
    EXPECT_FALSE(tevidos::HasExtension(entry, "BINS"));
    EXPECT_FALSE(tevidos::HasExtension(entry, ""));
    entry.extension = "\xC3\xDE";  // no case folding outside ASCII
    EXPECT_TRUE(tevidos::HasExtension(entry, "\xC3\xDE"));
    EXPECT_FALSE(tevidos::HasExtension(entry, "\xE3\xFE"));
    entry.extension = "";
    EXPECT_TRUE(tevidos::HasExtension(entry, ""));
}

TEST(FileRange, IsCutAtTheEndOfTheDataBuffer) {
    tevidos::DirEntry entry;
    entry.start = 2000000;
    entry.size = 100000;
    EXPECT_EQ(tevidos::FileRange(entry).begin, 2000000u);
    EXPECT_EQ(tevidos::FileRange(entry).end, tevidos::kDataBufferSize);
    entry.start = 5000000;
    EXPECT_EQ(tevidos::FileRange(entry).begin, tevidos::FileRange(entry).end);
    entry.start = 0;
    EXPECT_EQ(tevidos::FileRange(entry).end, 100000u);
}

TEST(SectorAfter, StepsThroughSectorsOneToNineThenTheNextTrack) {
    const tevidos::SectorAddress sixth = tevidos::SectorAfter(tevidos::kSystemAreaStart, 5);
    EXPECT_EQ(sixth.track, 1);
    EXPECT_EQ(sixth.c, 0);
    EXPECT_EQ(sixth.h, 1);
    EXPECT_EQ(sixth.r, 1);
    const tevidos::SectorAddress last = tevidos::SectorAfter(tevidos::kDataAreaStart, 153 * 9 - 1);
    EXPECT_EQ(last.track, 153);
    EXPECT_EQ(last.c, 76);
    EXPECT_EQ(last.h, 1);
    EXPECT_EQ(last.r, 9);
}

TEST(AreaCoverage, CountsOnlyTheBytesSectorsDelivered) {
    AreaCoverage read(1024);
    read.AddSector(1024);
    read.AddSector(10);
    read.AddSector(1024);
    EXPECT_EQ(read.BytesRead(0, 3072), 2058u);
    EXPECT_EQ(read.BytesRead(1000, 1040), 24u + 10u);
    EXPECT_EQ(read.BytesRead(1034, 2048), 0u);
    EXPECT_EQ(read.BytesRead(3000, 5000), 72u);  // past the area counts as not read
    EXPECT_EQ(read.BytesRead(7, 7), 0u);
}

struct WindowsNameCase {
    const char* what;
    std::string name;
    std::string written;
};

void PrintTo(const WindowsNameCase& testCase, std::ostream* os) { *os << testCase.what; }

class WindowsName : public testing::TestWithParam<WindowsNameCase> {};

TEST_P(WindowsName, HoldsNoForbiddenCharacterAndNamesNoDevice) {
    EXPECT_EQ(WindowsFileName(GetParam().name), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Names, WindowsName,
    testing::Values(WindowsNameCase{"plain", "DATA.BIN", "DATA.BIN"},
                    WindowsNameCase{"forbidden characters", "A<B>C\"D|E?F*.G:H", "A_B_C_D_E_F_.G_H"},
                    WindowsNameCase{"control bytes", "\x01" "A\x1F.\x7F", "_A_.\x7F"},
                    WindowsNameCase{"separators", "../x.", ".._x."},
                    WindowsNameCase{"bytes above 0x7F kept", "\xB1\xB2.\xC3", "\xB1\xB2.\xC3"},
                    WindowsNameCase{"device", "CON.", "_CON."},
                    WindowsNameCase{"device with extension", "nul.txt", "_nul.txt"},
                    WindowsNameCase{"device in mixed case", "Com7.BIN", "_Com7.BIN"},
                    WindowsNameCase{"printer port", "LPT9.", "_LPT9."},
                    WindowsNameCase{"device name only after the dot", "A.CON", "A.CON"},
                    WindowsNameCase{"longer than a device", "CONS.", "CONS."},
                    WindowsNameCase{"port without number", "COM.", "COM."},
                    WindowsNameCase{"port zero", "LPT0.", "LPT0."}),
    test_support::ByWhat());

}  // namespace
