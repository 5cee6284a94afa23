// TEVIGRAB end to end on collections: with -x several images, each into a folder of its own
// and every disk of an image into one inside it; the report of each volume and the run's
// summary; and images dropped on the Windows program in Explorer.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "case_name.h"
#include "tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabCollection = TevigrabTest;

// The images beside the work folder: one disk; two TEVI-DOS disks; a disk of no volume and
// one TEVI-DOS disk.
const Bytes kOne = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
const Bytes kTwo = d88_writer::ImageBytes(
    {tevidos_writer::VolumeDisk(kFiles), tevidos_writer::VolumeDisk(kSecondDisk)});
const Bytes kMixed = d88_writer::ImageBytes(
    {d88_writer::FormattedDisk(154), tevidos_writer::VolumeDisk(kSecondDisk)});

// A folder inside another, written as the program under test writes paths.
std::string Inside(const std::string& folder, const std::string& name) {
    return folder + (test_support::TargetIsWindows() ? "\\" : "/") + name;
}

// The report of one volume: its line, then its listing.
std::string Volume(const std::string& line, const std::string& listing) {
    return "\n" + line + "\n" + listing + kComplete;
}

FileMap In(const std::string& folder, const FileMap& files) {
    FileMap inside;
    for (const auto& [name, bytes] : files) inside[folder + "/" + name] = bytes;
    return inside;
}

const FileMap kFirstFiles = Stored(FirstDiskFiles(""));
const FileMap kSecondFiles = {{"SECOND.DAT", kSecondDisk[0].contents}};

// A run over the images, "../one.d88", "../two.d88" and "../mixed.d88" in the arguments.
struct CollectionCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string out;  // after the banner
    int exitStatus;
    FileMap files;  // left in the work folder
    void (*prepare)(const fs::path& work) = nullptr;
};

void PrintTo(const CollectionCase& testCase, std::ostream* os) { *os << testCase.what; }

class Collection : public TevigrabTest, public testing::WithParamInterface<CollectionCase> {};

TEST_P(Collection, EachImageIntoAFolderOfItsOwn) {
    test_support::WriteBytes(top / "one.d88", kOne);
    test_support::WriteBytes(top / "two.d88", kTwo);
    test_support::WriteBytes(top / "mixed.d88", kMixed);
    if (GetParam().prepare != nullptr) GetParam().prepare(workDir);
    const FileMap before = Written();
    const auto result = Run(GetParam().arguments);
    EXPECT_EQ(result.out, kBanner + GetParam().out);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    FileMap expected = GetParam().files;
    for (const auto& [name, bytes] : before) expected[name] = bytes;
    EXPECT_EQ(Written(), expected);
}

const std::string kAllVolumes =
    Volume("Extracting ../one.d88 into one", kFirstListing) +
    Volume("Extracting ../two.d88 disk 0 into " + Inside("two", "disk0"), kFirstListing) +
    Volume("Extracting ../two.d88 disk 1 into " + Inside("two", "disk1"), kSecondListing) +
    "\n../mixed.d88 disk 0: not TEVI-DOS format\n" +
    Volume("Extracting ../mixed.d88 disk 1 into " + Inside("mixed", "disk1"), kSecondListing);

const FileMap kAllFiles =
    With(With(In("one", kFirstFiles), In("two/disk0", kFirstFiles)),
         With(In("two/disk1", kSecondFiles), In("mixed/disk1", kSecondFiles)));

INSTANTIATE_TEST_SUITE_P(
    Runs, Collection,
    testing::Values(
        CollectionCase{"three images",
                       {"-x", "../one.d88", "../two.d88", "../mixed.d88"},
                       kAllVolumes + "\n3 images, 4 volumes, 12 files written, 0 unchanged, 0 "
                                     "kept, 0 with warnings, 0 errors\n",
                       0,
                       kAllFiles},
        CollectionCase{
            "three images into a folder made for them",
            {"--each", "-C", "out", "../one.d88", "../two.d88", "../mixed.d88"},
            Volume("Extracting ../one.d88 into " + Inside("out", "one"), kFirstListing) +
                Volume("Extracting ../two.d88 disk 0 into " + Inside(Inside("out", "two"), "disk0"),
                       kFirstListing) +
                Volume("Extracting ../two.d88 disk 1 into " + Inside(Inside("out", "two"), "disk1"),
                       kSecondListing) +
                "\n../mixed.d88 disk 0: not TEVI-DOS format\n" +
                Volume("Extracting ../mixed.d88 disk 1 into " +
                           Inside(Inside("out", "mixed"), "disk1"),
                       kSecondListing) +
                "\n3 images, 4 volumes, 12 files written, 0 unchanged, 0 kept, 0 with warnings, 0 "
                "errors\n",
            0,
            In("out", kAllFiles)},
        CollectionCase{"the second disk of every image, into the image's folder",
                       {"-x", "-d", "1", "../one.d88", "../two.d88", "../mixed.d88"},
                       "\nerror: ../one.d88 holds 1 disk (0)\n" +
                           Volume("Extracting ../two.d88 disk 1 into two", kSecondListing) +
                           Volume("Extracting ../mixed.d88 disk 1 into mixed", kSecondListing) +
                           "\n3 images, 2 volumes, 2 files written, 0 unchanged, 0 kept, 0 with "
                           "warnings, 1 error\n",
                       2,
                       With(In("two", kSecondFiles), In("mixed", kSecondFiles))},
        CollectionCase{"listed only",
                       {"-xl", "../one.d88", "../two.d88", "../mixed.d88"},
                       Volume("Listing ../one.d88", kFirstListing) +
                           Volume("Listing ../two.d88 disk 0", kFirstListing) +
                           Volume("Listing ../two.d88 disk 1", kSecondListing) +
                           "\n../mixed.d88 disk 0: not TEVI-DOS format\n" +
                           Volume("Listing ../mixed.d88 disk 1", kSecondListing) +
                           "\n3 images, 4 volumes, 12 files listed, 0 with warnings, 0 errors\n",
                       0,
                       {}},
        CollectionCase{
            "a file in the way of an image's folder",
            {"-x", "../one.d88", "../mixed.d88"},
            "\nerror: Can't open directory one: " + Reason(ENOTDIR, "Directory name invalid.") +
                "\n" + "\n../mixed.d88 disk 0: not TEVI-DOS format\n" +
                Volume("Extracting ../mixed.d88 disk 1 into " + Inside("mixed", "disk1"),
                       kSecondListing) +
                "\n2 images, 1 volume, 1 file written, 0 unchanged, 0 kept, 0 with warnings, 1 "
                "error\n",
            2,
            In("mixed/disk1", kSecondFiles),
            [](const fs::path& work) { test_support::WriteBytes(work / "one", {}); }},
        CollectionCase{
            "an image that cannot be opened among others",
            {"-x", "../one.d88", "../missing.d88", "../mixed.d88"},
            Volume("Extracting ../one.d88 into one", kFirstListing) +
                "\nerror: Can't open ../missing.d88: " + Reason(ENOENT, "File not found.") + "\n" +
                "\n../mixed.d88 disk 0: not TEVI-DOS format\n" +
                Volume("Extracting ../mixed.d88 disk 1 into " + Inside("mixed", "disk1"),
                       kSecondListing) +
                "\n3 images, 2 volumes, 6 files written, 0 unchanged, 0 kept, 0 with warnings, 1 "
                "error\n",
            2,
            With(In("one", kFirstFiles), In("mixed/disk1", kSecondFiles))},
        CollectionCase{"an image whose disks hold no volume",
                       {"-x", "../plain.d88", "../one.d88"},
                       "\n../plain.d88 disk 0: not TEVI-DOS format\n"
                       "\n../plain.d88 disk 1: not TEVI-DOS format\n"
                       "error: ../plain.d88: no disk holds a TEVI-DOS volume\n" +
                           Volume("Extracting ../one.d88 into one", kFirstListing) +
                           "\n2 images, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 with "
                           "warnings, 1 error\n",
                       2,
                       In("one", kFirstFiles),
                       [](const fs::path& work) {
                           test_support::WriteBytes(
                               work / ".." / "plain.d88",
                               d88_writer::ImageBytes(
                                   {d88_writer::FormattedDisk(2), d88_writer::FormattedDisk(2)}));
                       }},
        CollectionCase{"an extension only some volumes hold",
                       {"-x", "-e", "DAT", "../one.d88", "../mixed.d88"},
                       Volume("Extracting ../one.d88 into one",
                              "warning: no file matches the extension DAT\n") +
                           "\n../mixed.d88 disk 0: not TEVI-DOS format\n" +
                           Volume("Extracting ../mixed.d88 disk 1 into " + Inside("mixed", "disk1"),
                                  kSecondListing) +
                           "\n2 images, 2 volumes, 1 file written, 0 unchanged, 0 kept, 0 with "
                           "warnings, 0 errors\n",
                       1,
                       In("mixed/disk1", kSecondFiles)},
        CollectionCase{
            "files picked by name in every image",
            {"-x", "-m", "*.BIN", "../one.d88", "../two.d88"},
            Volume("Extracting ../one.d88 into one", kBinListing) +
                Volume("Extracting ../two.d88 disk 0 into " + Inside("two", "disk0"), kBinListing) +
                Volume("Extracting ../two.d88 disk 1 into " + Inside("two", "disk1"),
                       "warning: no file matches *.BIN\n") +
                "\n2 images, 3 volumes, 6 files written, 0 unchanged, 0 kept, 0 with warnings, 0 "
                "errors\n",
            1,
            With(In("one", Stored(FileMap{{"DATA.BIN", kFiles[0].contents},
                                          {"PROG.bin", kFiles[3].contents},
                                          {"EMPTY.BIN", {}}})),
                 In("two/disk0", Stored(FileMap{{"DATA.BIN", kFiles[0].contents},
                                                {"PROG.bin", kFiles[3].contents},
                                                {"EMPTY.BIN", {}}})))}),
    test_support::ByWhat());

// A second run over the same images keeps every file: they hold the bytes already.
TEST_F(TevigrabCollection, CollectionExtractedAgainIsUnchanged) {
    test_support::WriteBytes(top / "one.d88", kOne);
    test_support::WriteBytes(top / "two.d88", kTwo);
    Run({"-x", "../one.d88", "../two.d88"});
    const auto again = Run({"-x", "../one.d88", "../two.d88"});
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_NE(again.out.find("2 images, 3 volumes, 0 files written, 11 unchanged, 0 kept, 0 with "
                             "warnings, 0 errors\n"),
              std::string::npos)
        << again.out;
}

// Images dropped on TEVIGRAB.exe in Explorer: the program has a console window of its own
// (here a terminal, which wine gives it as its own console), each image goes into a folder
// beside it, named in full, and the window waits for a key.
TEST_F(TevigrabCollection, ImagesDroppedInExplorerGoIntoAFolderBesideEach) {
    if (!test_support::TargetIsWindows()) {
        GTEST_SKIP() << "only the Windows program can be started from Explorer";
    }
    test_support::WriteBytes(top / "one.d88", kOne);
    test_support::WriteBytes(top / "mixed.d88", kMixed);
    test_support::RunOptions explorer;
    explorer.terminal = test_support::Terminal::kInputAndOutput;
    explorer.enterAfter = "Press any key to close this window.";
    const std::string images = "Z:" + top.Path().string();
    std::string folder = images;
    for (char& c : folder) c = c == '/' ? '\\' : c;
    const auto result = Run({folder + "\\one.d88", folder + "\\mixed.d88"}, explorer);
    EXPECT_TRUE(result.waitedForEnter);
    // The console window wraps lines at 80 columns: this one is shorter.
    EXPECT_NE(result.out.find("Extracting " + folder + "\\one.d88 into " + folder + "\\one"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("2 images, 2 volumes, 6 files written"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.exitStatus, 0);
    FileMap expected = With(In("../one", kFirstFiles), In("../mixed/disk1", kSecondFiles));
    expected["../one.d88"] = kOne;
    expected["../mixed.d88"] = kMixed;
    EXPECT_EQ(Written(), expected);  // and nothing in the folder it was started in
}

}  // namespace
