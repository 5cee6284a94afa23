// TEVIGRAB end to end on damaged and incomplete images: disks with no volume, missing and
// short sectors, files past the data area, sectors the image marks as damaged, and a copy
// that lacks bytes over a file already there.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabDamage = TevigrabTest;

struct ForeignCase {
    const char* what;
    Bytes image;
    // Why the reader takes it for no D88 image, as the note after the error line says;
    // none for an image whose disk holds no volume.
    std::string noImage = {};
};

void PrintTo(const ForeignCase& testCase, std::ostream* os) { *os << testCase.what; }

class ForeignImage : public TevigrabTest, public testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignImage, IsNotTeviDos) {
    const auto result = RunOn(GetParam().image);
    EXPECT_EQ(result.out, kBanner + "\nerror: not TEVI-DOS format\n");
    EXPECT_EQ(result.err, GetParam().noImage.empty()
                              ? ""
                              : "TEVIGRAB: note: " + imagePath.string() +
                                    " is no D88 image: " + GetParam().noImage + "\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(Written().empty());
}

// The start of a zip archive, of a JPEG and of a PNG picture, as an image named .d88 may
// hold one by mistake.
Bytes StartingWith(Bytes start) {
    start.resize(4000, 0x5A);
    return start;
}

INSTANTIATE_TEST_SUITE_P(
    Images, ForeignImage,
    testing::Values(
        ForeignCase{"empty file", {}, "empty file"},
        ForeignCase{"shorter than a disk header", Bytes(300, 0x41), "shorter than a disk header"},
        ForeignCase{"zip archive", StartingWith({'P', 'K', 3, 4, 20, 0}), "a zip archive"},
        ForeignCase{"JPEG picture", StartingWith({0xFF, 0xD8, 0xFF, 0xE0}), "a JPEG image"},
        ForeignCase{"PNG picture", StartingWith({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}),
                    "a PNG image"},
        ForeignCase{"unformatted disk", d88_writer::ImageBytes({d88_writer::FormattedDisk(154)})},
        ForeignCase{"other signature",
                    d88_writer::ImageBytes({tevidos_writer::VolumeDisk(
                        tevidos_writer::SystemArea({EndMarker()}, "TEVI-DO5"), {})})},
        ForeignCase{"system sectors missing",
                    d88_writer::ImageBytes({WithoutTrack(tevidos_writer::VolumeDisk({}), 0)})},
        ForeignCase{"other signature in a damaged sector",
                    d88_writer::ImageBytes(
                        {WithStatus(tevidos_writer::VolumeDisk(
                                        tevidos_writer::SystemArea({EndMarker()}, "TEVI-DO5"), {}),
                                    0, 5, 0xB0)})}),
    test_support::ByWhat());

// Damaged sectors in the DataArea: the file across the damage is written with zeros in
// its place and warned of; the files after it come whole.
TEST_F(TevigrabDamage, DamagedDataSectorsCostOnlyTheirOwnBytes) {
    const std::vector<File> files = {{"ACROSS", "BIN", Pattern(5000, 1)},
                                     {"AFTER", "BIN", Pattern(20000, 2)}};
    Disk disk = tevidos_writer::VolumeDisk(files);
    auto& track1 = disk.tracks[1];
    track1.erase(track1.begin() + 1);                    // DataArea bytes 1024-2047 missing
    d88_writer::SectorOf(disk, 1, 3).data.resize(1000);  // bytes 3048-3071 missing
    const auto result = RunOn(disk);
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "ACROSS.BIN", 0, 5000) +
                              "warning: ACROSS.BIN: 1048 of 5000 bytes could not be read and are "
                              "written as zeros\n" +
                              Line(2, "AFTER.BIN", 5000, 20000) + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    const FileMap expected = Stored(
        FileMap{{"ACROSS.BIN", WithZeros(WithZeros(files[0].contents, 1024, 2048), 3048, 3072)},
                {"AFTER.BIN", files[1].contents}});
    EXPECT_EQ(Written(), expected);
}

TEST_F(TevigrabDamage, TruncatedImageWarnsOfTheBytesItLacks) {
    const std::vector<File> files = {{"WHOLE", "BIN", Pattern(kDataAreaSize - 5000, 1)},
                                     {"TAIL", "BIN", Pattern(5000, 2)}};
    Bytes image = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)});
    image.resize(image.size() - 100);  // the last sector loses 100 data bytes
    const auto result = RunOn(image);
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "WHOLE.BIN", 0, kDataAreaSize - 5000) +
                              Line(2, "TAIL.BIN", kDataAreaSize - 5000, 5000) +
                              "warning: TAIL.BIN: 100 of 5000 bytes could not be read and are "
                              "written as zeros\n" +
                              kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Written()[Stored("TAIL.BIN")], WithZeros(files[1].contents, 4900, 5000));
}

TEST_F(TevigrabDamage, FilesPastTheDataAreaAreZerosAndCutAtTheBufferEnd) {
    // 1,400,000 bytes on the disk; then 100,000, the first 10,048 of them the last bytes of
    // the DataArea and the rest past it; then a file that runs past the end of the buffer;
    // then one wholly outside it.
    const std::vector<Bytes> records = {Record("ON", "", 1400000), Record("PAST", "", 100000),
                                        Record("CUT", "", 600000), Record("OUT", "", 0xFFFFFF),
                                        EndMarker()};
    const Bytes dataArea = Pattern(kDataAreaSize, 5);
    const Bytes onDisk(dataArea.begin(), dataArea.begin() + 1400000);
    const auto result =
        RunOn(tevidos_writer::VolumeDisk(tevidos_writer::SystemArea(records), dataArea));
    EXPECT_EQ(
        result.out,
        kBanner + "\n" + Line(1, "ON.", 0, 1400000) + Line(2, "PAST.", 1400000, 100000) +
            "warning: PAST.: 89952 of 100000 bytes could not be read and are written as zeros\n" +
            Line(3, "CUT.", 1500000, 600000) +
            "warning: CUT.: 600000 of 600000 bytes could not be read, the file is cut short "
            "after 548000 bytes at the end of the data buffer\n" +
            Line(4, "OUT.", 2100000, 0xFFFFFF) +
            "warning: OUT.: 16777215 of 16777215 bytes could not be read, the file is cut "
            "short after 0 bytes at the end of the data buffer\n" +
            kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    FileMap written = Written();
    EXPECT_EQ(written[Stored("ON.")], onDisk);
    Bytes past(100000, 0);
    std::copy(dataArea.begin() + 1400000, dataArea.end(), past.begin());
    EXPECT_EQ(written[Stored("PAST.")], past);
    EXPECT_EQ(written[Stored("CUT.")], Bytes(kDataBufferSize - 1500000, 0));
    EXPECT_EQ(written[Stored("OUT.")], Bytes{});
    // A check writes nothing, and says what extraction would do.
    const auto checked = Run({"-t", imagePath.string()});
    const std::string image = imagePath.string() + ": ";
    EXPECT_EQ(checked.out,
              kBanner + "warning: " + image +
                  "PAST.: 89952 of 100000 bytes could not be read and would be written as zeros\n" +
                  "warning: " + image +
                  "CUT.: 600000 of 600000 bytes could not be read, the file would be cut short "
                  "after 548000 bytes at the end of the data buffer\n" +
                  "warning: " + image +
                  "OUT.: 16777215 of 16777215 bytes could not be read, the file would be cut "
                  "short after 0 bytes at the end of the data buffer\n" +
                  "1 image, 1 volume, 4 files checked, 3 with warnings, 0 errors\n");
    EXPECT_EQ(checked.exitStatus, 1);
}

TEST_F(TevigrabDamage, UnreadableSystemSectorEndsTheDirectoryWithAWarning) {
    std::vector<Bytes> records(100, Record("F", "", 1));  // records reach into sector 6
    records.push_back(EndMarker());
    Disk disk = tevidos_writer::VolumeDisk(tevidos_writer::SystemArea(records), Pattern(100));
    auto& track0 = disk.tracks[0];
    track0.erase(track0.begin() + 5);  // sector 6: SystemArea bytes 1024-2047
    const auto result = RunOn(disk);
    std::string expected = kBanner + "\n";
    for (int i = 0; i < 62; ++i) {
        expected += Line(i + 1, "F.", static_cast<unsigned>(i), 1);
        if (i == 0) expected += "warning: F.: file 062 of the same name replaces it\n";
    }
    expected += "warning: the directory is incomplete: record 63 could not be read\n" + kComplete;
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Written().size(), 1u);  // 62 records, all named F.
}

TEST_F(TevigrabDamage, ListOnlyStillWarnsOfUnreadableBytes) {
    Disk disk = tevidos_writer::VolumeDisk(kFiles);
    disk.tracks[1].erase(disk.tracks[1].begin());  // the first 1,024 bytes of the data area
    const auto result = RunOn(disk, {"BIN"});
    test_support::TempDir other;
    const auto listed =
        test_support::Run(test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT),
                          {"-l", imagePath.string(), "BIN"}, other.Path());
    EXPECT_EQ(listed.out,
              kBanner + "\n" + "001 DATA.BIN     00000000-00000100 (256)\n" +
                  "warning: DATA.BIN: 256 of 256 bytes could not be read and are written "
                  "as zeros\n" +
                  "004 PROG.bin     000006DF-0001184F (70000)\n" +
                  "005 EMPTY.BIN    0001184F-0001184F (0)\n" + kComplete);
    EXPECT_EQ(listed.out, result.out);
    EXPECT_EQ(listed.exitStatus, 1);
    EXPECT_TRUE(other.Files().empty());
}

// A volume read after another gets zeros where its own sectors are missing, never the
// bytes the volume before it left in memory: one job, so that both are read into the same
// buffers.
TEST_F(TevigrabDamage, MissingSectorsAreZerosAfterAnotherVolume) {
    const std::vector<File> files = {{"WHOLE", "BIN", Pattern(3000, 1)}};
    test_support::WriteBytes(top / "first.d88",
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)}));
    Disk second = tevidos_writer::VolumeDisk(files);
    second.tracks[1].erase(second.tracks[1].begin() + 1);  // bytes 1024-2047
    test_support::WriteBytes(top / "second.d88", d88_writer::ImageBytes({second}));
    const FileMap images = Written();
    const auto result = Run({"-x", "--jobs", "1", "../first.d88", "../second.d88"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(
        Written(),
        With(images, FileMap{{"first/WHOLE.BIN", files[0].contents},
                             {"second/WHOLE.BIN", WithZeros(files[0].contents, 1024, 2048)}}));
}

// Sectors the image marks as damaged (or as read with a deleted data mark): a run on an
// image of three files, "IMG" in the arguments standing for its path.
struct DamageCase {
    const char* what;
    Bytes image;
    std::vector<std::string> arguments;
    std::string out;  // after the banner
    int exitStatus;
    FileMap files;
};

void PrintTo(const DamageCase& testCase, std::ostream* os) { *os << testCase.what; }

// FIRST.BIN lies in DataArea bytes 0-2999, SECOND.BIN in 3000-7999, THIRD.TXT in 8000-9999.
const std::vector<File> kThree = {{"FIRST", "BIN", Pattern(3000, 1)},
                                  {"SECOND", "BIN", Pattern(5000, 2)},
                                  {"THIRD", "TXT", Pattern(2000, 3)}};
const std::string kFirstLine = Line(1, "FIRST.BIN", 0, 3000);
const std::string kSecondLine = Line(2, "SECOND.BIN", 3000, 5000);
const std::string kThirdLine = Line(3, "THIRD.TXT", 8000, 2000);
const FileMap kThreeFiles = {{"FIRST.BIN", kThree[0].contents},
                             {"SECOND.BIN", kThree[1].contents},
                             {"THIRD.TXT", kThree[2].contents}};

// The DataArea sector holding bytes 1,024 × index to 1,024 × index + 1,023.
d88_writer::Sector& DataSector(Disk& disk, std::size_t index) {
    return d88_writer::SectorOf(disk, 1 + static_cast<int>(index / 9),
                                1 + static_cast<int>(index % 9));
}

// kThree's volume with DataArea sectors marked: {index, status}.
Disk ThreeWithDataStatuses(const std::vector<std::pair<std::size_t, std::uint8_t>>& marks) {
    Disk disk = tevidos_writer::VolumeDisk(kThree);
    for (const auto& [index, status] : marks) DataSector(disk, index).status = status;
    return disk;
}

Bytes Image(const Disk& disk) { return d88_writer::ImageBytes({disk}); }

std::string DamageWarning(const std::string& name, int count, int size,
                          const std::string& statuses) {
    return "warning: " + name + ": " + std::to_string(count) + " of " + std::to_string(size) +
           " bytes come from sectors the image marks as damaged (status " + statuses + ")\n";
}

std::string DirectoryDamageWarning(const std::string& statuses) {
    return "warning: the directory comes from sectors the image marks as damaged (status " +
           statuses + ")\n";
}

const std::string kSecondDamaged = DamageWarning("SECOND.BIN", 1024, 5000, "B0");
const Disk kSecondWithCrcError = ThreeWithDataStatuses({{4, 0xB0}});  // bytes 4096-5119
// Bytes 2048-3071: 952 of FIRST.BIN's, 72 of SECOND.BIN's.
const Disk kMeetingInCrcError = ThreeWithDataStatuses({{2, 0xB0}});
const std::string kMeetingOut = "\n" + kFirstLine + DamageWarning("FIRST.BIN", 952, 3000, "B0") +
                                kSecondLine + DamageWarning("SECOND.BIN", 72, 5000, "B0") +
                                kThirdLine + kComplete;

// Deleted data marks, alone and with the status that goes with them.
Disk WithDeletedData() {
    Disk disk = tevidos_writer::VolumeDisk(kThree);
    DataSector(disk, 4).deletedMark = 0x10;
    DataSector(disk, 4).status = 0x10;
    DataSector(disk, 7).deletedMark = 0x10;
    return disk;
}

// Damage past the last file, and in the system sector after the end marker.
Disk DamagedOutsideTheFiles() {
    return WithStatus(ThreeWithDataStatuses({{10, 0xB0}, {200, 0xE0}}), 0, 9, 0xA0);
}

// FIRST.BIN's second sector delivers 1,000 bytes, from a data CRC error.
Disk ShortAndDamaged() {
    Disk disk = ThreeWithDataStatuses({{1, 0xB0}});
    DataSector(disk, 1).data.resize(1000);
    return disk;
}

// 100 records reaching into sector 6, which delivers 500 bytes with a data CRC error:
// the walk reads 93 of them; sector 5 has an address mark error, and sector 8, which the
// walk never reaches, a missing data mark.
Disk DirectoryCutInDamagedSector() {
    std::vector<Bytes> records(100, Record("F", "DAT", 1));
    records.push_back(EndMarker());
    Disk disk = tevidos_writer::VolumeDisk(tevidos_writer::SystemArea(records), Pattern(100));
    d88_writer::SectorOf(disk, 0, 5).status = 0xE0;
    d88_writer::SectorOf(disk, 0, 6).status = 0xB0;
    d88_writer::SectorOf(disk, 0, 6).data.resize(500);
    d88_writer::SectorOf(disk, 0, 8).status = 0xF0;
    return disk;
}

// Sector 5 delivers 40 bytes, from a data CRC error: the signature, but no whole record.
Disk SignatureAloneDamaged() {
    Disk disk = WithStatus(tevidos_writer::VolumeDisk(kThree), 0, 5, 0xB0);
    d88_writer::SectorOf(disk, 0, 5).data.resize(40);
    return disk;
}

std::string CutDirectoryOut() {
    std::string out = "\n";
    for (int i = 0; i < 93; ++i) {
        out += Line(i + 1, "F.DAT", static_cast<unsigned>(i), 1);
        // The last of them takes the name, as said once.
        if (i == 0) out += "warning: F.DAT: file 093 of the same name replaces it\n";
    }
    return out + "warning: the directory is incomplete: record 94 could not be read\n" +
           DirectoryDamageWarning("B0, E0") + kComplete;
}

class DamagedImage : public TevigrabTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedImage, IsWrittenAsTheImageHoldsItAndWarnedOf) {
    const DamageCase& test = GetParam();
    test_support::WriteBytes(imagePath, test.image);
    std::vector<std::string> arguments = test.arguments;
    for (std::string& argument : arguments) {
        if (argument == "IMG") argument = imagePath.string();
    }
    const auto result = Run(arguments);
    EXPECT_EQ(result.out, kBanner + test.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, test.exitStatus);
    EXPECT_EQ(Written(), Stored(test.files));
}

INSTANTIATE_TEST_SUITE_P(
    Images, DamagedImage,
    testing::Values(
        DamageCase{"data CRC error inside one file of several",
                   Image(kSecondWithCrcError),
                   {"IMG"},
                   "\n" + kFirstLine + kSecondLine + kSecondDamaged + kThirdLine + kComplete,
                   1,
                   kThreeFiles},
        DamageCase{"two files meeting inside one damaged sector",
                   Image(kMeetingInCrcError),
                   {"IMG"},
                   kMeetingOut,
                   1,
                   kThreeFiles},
        DamageCase{"deleted data marks",
                   Image(WithDeletedData()),
                   {"IMG"},
                   "\n" + kFirstLine + kSecondLine + kThirdLine + kComplete,
                   0,
                   kThreeFiles},
        DamageCase{"damaged sectors outside every file and after the end marker",
                   Image(DamagedOutsideTheFiles()),
                   {"IMG"},
                   "\n" + kFirstLine + kSecondLine + kThirdLine + kComplete,
                   0,
                   kThreeFiles},
        DamageCase{"damaged file not selected by the extension",
                   Image(kSecondWithCrcError),
                   {"IMG", "txt"},
                   "\n" + kThirdLine + kComplete,
                   0,
                   {{"THIRD.TXT", kThree[2].contents}}},
        DamageCase{"two statuses in one file",
                   Image(ThreeWithDataStatuses({{6, 0xA0}, {3, 0xE0}})),
                   {"IMG"},
                   "\n" + kFirstLine + kSecondLine +
                       DamageWarning("SECOND.BIN", 2048, 5000, "A0, E0") + kThirdLine + kComplete,
                   1,
                   kThreeFiles},
        DamageCase{
            "damaged system sector",
            Image(WithStatus(tevidos_writer::VolumeDisk(kThree), 0, 5, 0xA0)),
            {"IMG"},
            "\n" + kFirstLine + kSecondLine + kThirdLine + DirectoryDamageWarning("A0") + kComplete,
            1,
            kThreeFiles},
        DamageCase{"incomplete directory from damaged sectors",
                   Image(DirectoryCutInDamagedSector()),
                   {"IMG"},
                   CutDirectoryOut(),
                   1,
                   {{"F.DAT", Bytes{Pattern(100)[92]}}}},
        DamageCase{"signature alone from a short damaged sector",
                   Image(SignatureAloneDamaged()),
                   {"IMG"},
                   "\nwarning: the directory is incomplete: record 1 could not be read\n" +
                       DirectoryDamageWarning("B0") + kComplete,
                   1,
                   {}},
        DamageCase{"damaged sector that is also short",
                   Image(ShortAndDamaged()),
                   {"IMG"},
                   "\n" + kFirstLine +
                       "warning: FIRST.BIN: 24 of 3000 bytes could not be read and are written as "
                       "zeros\n" +
                       DamageWarning("FIRST.BIN", 1000, 3000, "B0") + kSecondLine + kThirdLine +
                       kComplete,
                   1,
                   {{"FIRST.BIN", WithZeros(kThree[0].contents, 2024, 2048)},
                    {"SECOND.BIN", kThree[1].contents},
                    {"THIRD.TXT", kThree[2].contents}}},
        DamageCase{
            "list only", Image(kMeetingInCrcError), {"--list", "--", "IMG"}, kMeetingOut, 1, {}},
        DamageCase{
            "damaged second disk",
            d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kThree), kSecondWithCrcError}),
            {"--disk", "1", "--", "IMG", "BIN"},
            "\n" + kFirstLine + kSecondLine + kSecondDamaged + kComplete,
            1,
            {{"FIRST.BIN", kThree[0].contents}, {"SECOND.BIN", kThree[1].contents}}},
        DamageCase{
            "sound first disk beside a damaged second",
            d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kThree), kSecondWithCrcError}),
            {"-l", "--", "IMG"},
            "\n" + kFirstLine + kSecondLine + kThirdLine + kComplete,
            0,
            {}}),
    test_support::ByWhat());

// A copy that lacks bytes no sector gave never replaces a file already there: the image
// may be read from a failing disk, and the old copy be the good one. Bytes of damaged
// sectors are data, and their copy replaces the old one.
TEST_F(TevigrabDamage, IncompleteCopyNeverReplacesAFileAlreadyThere) {
    Disk disk = ThreeWithDataStatuses({{4, 0xB0}});    // 1,024 of SECOND.BIN's bytes damaged
    disk.tracks[1].erase(disk.tracks[1].begin() + 1);  // FIRST.BIN's bytes 1024-2047 missing
    for (const char* name : {"FIRST.BIN", "SECOND.BIN"}) {
        test_support::WriteBytes(workDir / name, Pattern(4000, 9));
    }
    const auto result = RunOn(disk);
    EXPECT_EQ(
        result.out,
        kBanner + "\n" + kFirstLine +
            "warning: FIRST.BIN: kept the existing file; the new copy would miss 1024 bytes\n" +
            kSecondLine + kSecondDamaged + kThirdLine + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Written(), Stored(FileMap{{"FIRST.BIN", Pattern(4000, 9)},
                                        {"SECOND.BIN", kThree[1].contents},
                                        {"THIRD.TXT", kThree[2].contents}}));
}

// The file kept for a copy that lacks bytes is no file of the image: the run is incomplete,
// also when nothing else is wrong.
TEST_F(TevigrabDamage, KeptFileForAnIncompleteCopyMakesTheRunIncomplete) {
    Disk disk = tevidos_writer::VolumeDisk(kThree);
    disk.tracks[1].erase(disk.tracks[1].begin() + 1);  // FIRST.BIN's bytes 1024-2047 missing
    test_support::WriteBytes(workDir / "FIRST.BIN", Pattern(4000, 9));
    const auto result = RunOn(disk);
    EXPECT_EQ(
        result.out,
        kBanner + "\n" + kFirstLine +
            "warning: FIRST.BIN: kept the existing file; the new copy would miss 1024 bytes\n" +
            kSecondLine + kThirdLine + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
}

}  // namespace
