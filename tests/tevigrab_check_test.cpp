// TEVIGRAB end to end, the check of a collection (-t): every volume read as extraction would
// read it, nothing written, and one line for each problem only: damaged and unread bytes,
// images that are no D88 image and why, disks without a volume; then the summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabCheck = TevigrabTest;

// kFiles's volume, with DATA.BIN's sector marked as damaged and MYFILE.TXT's second sector
// (its bytes 768-1499 and README.'s first two bytes) missing.
Bytes DamagedImage() {
    Disk disk = WithStatus(tevidos_writer::VolumeDisk(kFiles), 1, 1, 0xB0);
    disk.tracks[1].erase(disk.tracks[1].begin() + 1);
    return d88_writer::ImageBytes({disk});
}

// kFiles's volume, the image cut after its fifth track: PROG.bin lacks its bytes from the
// data area's 36,864th on.
Bytes TruncatedImage() {
    Bytes image = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
    image.resize(688 + 5 * 9 * (16 + 1024));
    return image;
}

// The start of a zip archive, as an image named .d88 may hold one by mistake.
Bytes ZipArchive() {
    Bytes zip = {'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0};
    zip.resize(2000, 0x5A);
    return zip;
}

// A collection of every kind, in the folder coll of the work folder.
void WriteCollection(const fs::path& work) {
    const fs::path coll = work / "coll";
    fs::create_directories(coll / "sound");
    test_support::WriteBytes(coll / "damaged.d88", DamagedImage());
    test_support::WriteBytes(coll / "empty.d88", {});
    test_support::WriteBytes(coll / "plain.d88",
                             d88_writer::ImageBytes({d88_writer::FormattedDisk(154)}));
    test_support::WriteBytes(coll / "short.d88", Bytes(300, 0x41));
    test_support::WriteBytes(coll / "sound" / "good.d88",
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    test_support::WriteBytes(coll / "truncated.d88", TruncatedImage());
    test_support::WriteBytes(coll / "zip.d88", ZipArchive());
}

// The check of a collection names each problem once, with its image, and nothing else;
// it writes no file.
TEST_F(TevigrabCheck, CheckOfACollectionTellsOnlyWhatIsWrong) {
    WriteCollection(workDir);
    const FileMap before = Written();
    const auto result = Run({"-t", "-x", "coll"});
    // A problem line about an image of the collection.
    const auto problem = [](const char* kind, const std::string& image, const std::string& text) {
        const std::string sep = test_support::TargetIsWindows() ? "\\" : "/";
        return std::string(kind) + ": coll" + sep + image + ": " + text + "\n";
    };
    const std::string unread = " bytes could not be read and would be written as zeros";
    const std::string damaged = " bytes come from sectors the image marks as damaged (status B0)";
    EXPECT_EQ(
        result.out,
        kBanner + problem("warning", "damaged.d88", "DATA.BIN: 256 of 256" + damaged) +
            problem("warning", "damaged.d88", "MYFILE.TXT: 732 of 1500" + unread) +
            problem("warning", "damaged.d88", "MYFILE.TXT: 768 of 1500" + damaged) +
            problem("warning", "damaged.d88", "README.: 3 of 3" + unread) +
            problem("warning", "damaged.d88", "PROG.bin: 289 of 70000" + unread) +
            problem("error", "empty.d88", "not a D88 image: empty file") +
            problem("error", "plain.d88", "not TEVI-DOS format") +
            problem("error", "short.d88", "not a D88 image: shorter than a disk header") +
            problem("warning", "truncated.d88", "the disk size field is larger than the file") +
            problem("warning", "truncated.d88", "PROG.bin: 34895 of 70000" + unread) +
            problem("error", "zip.d88", "not a D88 image: a zip archive") +
            "7 images, 3 volumes, 15 files checked, 5 with warnings, 4 errors\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(Written(), before);
}

// What the status of a check says: 0 nothing wrong, 1 something damaged or incomplete, 2
// an image that cannot be read or holds no volume. One image, or every disk of each with -x.
struct StatusCase {
    const char* what;
    Bytes image;
    std::vector<std::string> options;
    std::string out;  // after the banner, the image's path standing for IMG
    int exitStatus;
};

void PrintTo(const StatusCase& testCase, std::ostream* os) { *os << testCase.what; }

class CheckStatus : public TevigrabTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(CheckStatus, SaysWhatIsWrong) {
    test_support::WriteBytes(imagePath, GetParam().image);
    std::vector<std::string> arguments = GetParam().options;
    arguments.push_back(imagePath.string());
    const auto result = Run(arguments);
    std::string out = GetParam().out;
    for (std::size_t at = out.find("IMG"); at != std::string::npos; at = out.find("IMG")) {
        out.replace(at, 3, imagePath.string());
    }
    EXPECT_EQ(result.out, kBanner + out);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_TRUE(Written().empty());
}

const Bytes kGood = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
const Bytes kSecondDamaged =
    d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles),
                            WithStatus(tevidos_writer::VolumeDisk(kSecondDisk), 1, 1, 0xB0)});

INSTANTIATE_TEST_SUITE_P(
    Images, CheckStatus,
    testing::Values(
        StatusCase{"a sound image",
                   kGood,
                   {"-t"},
                   "1 image, 1 volume, 5 files checked, 0 with "
                   "warnings, 0 errors\n",
                   0},
        StatusCase{"a damaged image",
                   DamagedImage(),
                   {"--test"},
                   "warning: IMG: DATA.BIN: 256 of 256 bytes come from sectors the image marks as "
                   "damaged (status B0)\n"
                   "warning: IMG: MYFILE.TXT: 732 of 1500 bytes could not be read and would "
                   "be written as zeros\n"
                   "warning: IMG: MYFILE.TXT: 768 of 1500 bytes come from sectors the image marks "
                   "as damaged (status B0)\n"
                   "warning: IMG: README.: 3 of 3 bytes could not be read and would be written as "
                   "zeros\n"
                   "warning: IMG: PROG.bin: 289 of 70000 bytes could not be read and would be "
                   "written as zeros\n"
                   "1 image, 1 volume, 5 files checked, 4 with warnings, 0 errors\n",
                   1},
        StatusCase{"the damaged second disk, named",
                   kSecondDamaged,
                   {"-t", "-x"},
                   "warning: IMG disk 1: SECOND.DAT: 300 of 300 bytes come from sectors the "
                   "image marks as damaged (status B0)\n"
                   "1 image, 2 volumes, 6 files checked, 1 with warnings, 0 errors\n",
                   1},
        StatusCase{"only the first disk without -x",
                   kSecondDamaged,
                   {"-t"},
                   "1 image, 1 volume, 5 files checked, 0 with warnings, 0 errors\n",
                   0},
        StatusCase{"a disk that is not there",
                   kGood,
                   {"-t", "-d", "1"},
                   "error: IMG holds 1 disk (0)\n"
                   "1 image, 0 volumes, 0 files checked, 0 with warnings, 1 error\n",
                   2},
        StatusCase{"files picked",
                   kGood,
                   {"-t", "-m", "*.TXT", "-e", "TXT"},
                   "1 image, 1 volume, 1 file checked, 0 with warnings, 0 errors\n",
                   0},
        StatusCase{"a pattern that takes nothing",
                   kGood,
                   {"-t", "-m", "*.DOC"},
                   "warning: IMG: no file matches *.DOC\n"
                   "1 image, 1 volume, 0 files checked, 0 with warnings, 0 errors\n",
                   1}),
    test_support::ByWhat());

// With the catalogue, the check writes it and nothing else: the problems go to standard
// error.
TEST_F(TevigrabCheck, CheckWithTheCatalogueWritesOnlyIt) {
    test_support::WriteBytes(imagePath, DamagedImage());
    const auto result = Run({"-t", "--json", imagePath.string()});
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 7);
    EXPECT_NE(result.out.find("\"result\":\"listed\""), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("warning: " + imagePath.string() + ": DATA.BIN: 256 of 256"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Written().empty());
}

}  // namespace
