// TEVIGRAB end to end on collections: with -x several images, each into a folder of its own
// and every disk of an image into one inside it; the report of each volume and the run's
// summary; and images dropped on the Windows program in Explorer.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/tevigrab_fixture.h"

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

// One image after another, and four at once: the same report and the same files.
TEST_P(Collection, EachImageIntoAFolderOfItsOwn) {
    test_support::WriteBytes(top / "one.d88", kOne);
    test_support::WriteBytes(top / "two.d88", kTwo);
    test_support::WriteBytes(top / "mixed.d88", kMixed);
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        fs::remove_all(workDir);
        fs::create_directory(workDir);
        if (GetParam().prepare != nullptr) GetParam().prepare(workDir);
        const FileMap before = Written();
        std::vector<std::string> arguments = GetParam().arguments;
        arguments.insert(arguments.begin(), {"--jobs", jobs});
        const auto result = Run(arguments);
        EXPECT_EQ(result.out, kBanner + GetParam().out);
        EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
        FileMap expected = GetParam().files;
        for (const auto& [name, bytes] : before) expected[name] = bytes;
        EXPECT_EQ(Written(), expected);
    }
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

// A folder given to -x is searched for images, in sorted order, below every folder but one
// reached by a symbolic link; each image goes into a folder at its place in the tree, made
// inside -C's folder as cp -r would place the given folder there.
TEST_F(TevigrabCollection, FolderKeepsItsTreeAndLinksToFoldersAreNotFollowed) {
    const fs::path coll = workDir / "coll";
    fs::create_directories(coll / "PC-88" / "empty");
    test_support::WriteBytes(coll / "PC-88" / "Game A.d88", kOne);
    test_support::WriteBytes(coll / "Game B.D88", kTwo);
    test_support::WriteBytes(coll / "readme.txt", {'h', 'i'});
    if (!test_support::TargetIsWindows()) {
        // Wine shows a link as the folder it reaches: only the native build can tell.
        fs::create_directory_symlink("PC-88", coll / "link");
    }
    const FileMap before = Written();
    const auto result = Run({"-x", "-C", "out", "coll"});
    EXPECT_EQ(
        result.out,
        kBanner +
            Volume("Extracting " + Inside("coll", "Game B.D88") + " disk 0 into " +
                       Inside(Inside(Inside("out", "coll"), "Game B"), "disk0"),
                   kFirstListing) +
            Volume("Extracting " + Inside("coll", "Game B.D88") + " disk 1 into " +
                       Inside(Inside(Inside("out", "coll"), "Game B"), "disk1"),
                   kSecondListing) +
            Volume("Extracting " + Inside(Inside("coll", "PC-88"), "Game A.d88") + " into " +
                       Inside(Inside(Inside("out", "coll"), "PC-88"), "Game A"),
                   kFirstListing) +
            "\n2 images, 3 volumes, 11 files written, 0 unchanged, 0 kept, 0 with warnings, 0 "
            "errors\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), With(before, With(With(In("out/coll/Game B/disk0", kFirstFiles),
                                                In("out/coll/Game B/disk1", kSecondFiles)),
                                           In("out/coll/PC-88/Game A", kFirstFiles))));
}

// Images named like the devices of Windows (as WSL, Samba or an archiver can leave them on
// a disk) are the files of those names, found in a folder or named, one job or several:
// none is opened as the device, which would wait for ever, read the console or read
// nothing.
TEST_F(TevigrabCollection, ImagesNamedLikeDevicesAreReadAsTheirFiles) {
    const std::vector<std::string> devices = {"AUX", "COM1", "CON", "CONIN$", "LPT1", "NUL"};
    fs::create_directories(workDir / "c3");
    for (const std::string& device : devices) {
        test_support::WriteBytes(workDir / "c3" / (device + ".d88"), kOne);
    }
    const FileMap images = Written();
    FileMap expected = images;
    for (const std::string& device : devices) {
        // Where the name is a device's, the folder takes the image's whole name.
        const std::string folder =
            test_support::TargetIsWindows() ? "_" + device + ".d88.files" : device;
        expected = With(expected, In("out/c3/" + folder, kFirstFiles));
    }
    for (const std::vector<std::string>& jobs : {std::vector<std::string>{"--jobs", "1"}, {}}) {
        SCOPED_TRACE(jobs.empty() ? "the default jobs" : "--jobs 1");
        fs::remove_all(workDir / "out");
        std::vector<std::string> arguments = {"-x", "-q", "-C", "out", "c3"};
        arguments.insert(arguments.begin(), jobs.begin(), jobs.end());
        const auto result = Run(arguments);
        EXPECT_EQ(result.out, kBanner +
                                  "6 images, 6 volumes, 30 files written, 0 unchanged, 0 kept, "
                                  "0 with warnings, 0 errors\n");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(Written(), expected);
    }
    for (const std::string& device : devices) {
        SCOPED_TRACE(device);
        // Named on the command line, by a way that leads out of the folder and back in.
        const std::string image = Inside(Inside(Inside("c3", ".."), "c3"), device + ".d88");
        const auto result = Run({"-l", image});
        EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
        EXPECT_EQ(result.exitStatus, 0);
    }
}

// A folder that holds no image says so, and the run ends with status 1.
TEST_F(TevigrabCollection, FolderWithoutImagesSaysSo) {
    fs::create_directories(workDir / "nothing" / "here");
    const auto result = Run({"-x", "nothing"});
    EXPECT_EQ(result.out, kBanner + "warning: nothing holds no image (.d88, .d77, .88d)\n" +
                              "\n0 images, 0 volumes, 0 files written, 0 unchanged, 0 kept, 0 "
                              "with warnings, 0 errors\n");
    EXPECT_EQ(result.exitStatus, 1);
}

// More jobs than the system can start threads for (here: no address space for their
// stacks) do as fewer jobs would, as too little memory for their buffers does: the same
// report and the same files as one job.
TEST_F(TevigrabCollection, JobsTheSystemCannotStartAreFewer) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "wine maps far more than the program";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps far more than the program";
#endif
    const fs::path folder = workDir / "coll";
    fs::create_directory(folder);
    test_support::WriteBytes(folder / "000.d88", kOne);
    for (int image = 1; image < 256; ++image) {
        std::string name = std::to_string(image);
        fs::create_hard_link(folder / "000.d88",
                             folder / (std::string(3 - name.size(), '0') + name + ".d88"));
    }
    for (const char* mode : {"-t", "-l"}) {
        SCOPED_TRACE(mode);
        const auto one = Run({mode, "-x", "--jobs", "1", "coll"});
        test_support::RunOptions little;
        little.addressSpaceLimit = 768L * 1024 * 1024;
        const auto many = Run({mode, "-x", "--jobs", "256", "coll"}, little);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        EXPECT_EQ(many.exitStatus, 0);
    }
    fs::create_directory(workDir / "out");
    test_support::RunOptions little;
    little.addressSpaceLimit = 768L * 1024 * 1024;
    const auto written = Run({"-x", "--jobs", "256", "-C", "out", "coll"}, little);
    EXPECT_EQ(written.exitStatus, 0);
    EXPECT_NE(written.out.find("256 images, 256 volumes, 1280 files written"), std::string::npos);
}

// No two images of a run share a folder: the second is not extracted, the first in the
// order given keeps the folder however many images are read at once, and the hint says how
// to keep them apart.
TEST_F(TevigrabCollection, TwoImagesNeverShareAFolder) {
    for (const char* title : {"Game X", "Game Y"}) {
        fs::create_directories(workDir / "c" / title);
        test_support::WriteBytes(workDir / "c" / title / "Disk 1.d88", kOne);
    }
    const FileMap images = Written();
    const std::string first = Inside(Inside("c", "Game X"), "Disk 1.d88");
    const std::string second = Inside(Inside("c", "Game Y"), "Disk 1.d88");
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        fs::remove_all(workDir / "out");
        const auto result = Run({"-x", "--jobs", jobs, "-C", "out", first, second});
        EXPECT_EQ(
            result.out,
            kBanner +
                Volume("Extracting " + first + " into " + Inside("out", "Disk 1"), kFirstListing) +
                "\nerror: " + second + ": its folder " + Inside("out", "Disk 1") +
                " is already used by " + first +
                " in this run\nhint: give the folder that holds these images (TEVIGRAB "
                "-x -C out FOLDER): each then goes into a folder at its place in the tree\n"
                "\n2 images, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 with "
                "warnings, 1 error\n");
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(Written(), With(images, In("out/Disk 1", kFirstFiles)));
    }
    // Given the folder that holds them, each keeps its place.
    fs::remove_all(workDir / "out");
    const auto apart = Run({"-x", "-q", "-C", "out", "c"});
    EXPECT_EQ(apart.exitStatus, 0);
    EXPECT_EQ(Written(), With(images, With(In("out/c/Game X/Disk 1", kFirstFiles),
                                           In("out/c/Game Y/Disk 1", kFirstFiles))));
}

// An image of several disks has its folder too, though its volumes go into diskN inside
// it: no other image shares it, whichever comes first.
TEST_F(TevigrabCollection, FolderOfAnImageOfSeveralDisksIsItsOwn) {
    fs::create_directories(workDir / "x");
    fs::create_directories(workDir / "y");
    test_support::WriteBytes(workDir / "x" / "Disk 1.d88", kOne);
    test_support::WriteBytes(workDir / "y" / "Disk 1.d88", kTwo);
    const FileMap images = Written();
    const std::string one = Inside("x", "Disk 1.d88");
    const std::string two = Inside("y", "Disk 1.d88");
    const std::string folder = Inside("out", "Disk 1");
    struct Order {
        std::vector<std::string> images;
        std::string refused;  // the image refused, then the one that has the folder
        std::string other;
        FileMap files;
    };
    for (const Order& order :
         {Order{{one, two}, two, one, In("out/Disk 1", kFirstFiles)},
          Order{{two, one},
                one,
                two,
                With(In("out/Disk 1/disk0", kFirstFiles), In("out/Disk 1/disk1", kSecondFiles))}}) {
        SCOPED_TRACE(order.images.front());
        fs::remove_all(workDir / "out");
        std::vector<std::string> arguments = {"-x", "-q", "-C", "out"};
        arguments.insert(arguments.end(), order.images.begin(), order.images.end());
        const auto result = Run(arguments);
        EXPECT_NE(result.out.find("error: " + order.refused + ": its folder " + folder +
                                  " is already used by " + order.other + " in this run\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(Written(), With(images, order.files));
    }
}

// Names that differ only in case are one folder where the file system ignores case, as
// Windows' does, and two where it does not.
TEST_F(TevigrabCollection, FolderNamesThatDifferInCaseAreOneWhereCaseIsIgnored) {
    fs::create_directories(workDir / "a");
    fs::create_directories(workDir / "b");
    test_support::WriteBytes(workDir / "a" / "DISK.d88", kOne);
    test_support::WriteBytes(workDir / "b" / "disk.d88", kOne);
    const FileMap images = Written();
    const auto result =
        Run({"-x", "-q", "-C", "out", Inside("a", "DISK.d88"), Inside("b", "disk.d88")});
    if (test_support::TargetIsWindows()) {
        EXPECT_NE(result.out.find("error: " + Inside("b", "disk.d88") + ": its folder " +
                                  Inside("out", "disk") + " is already used by " +
                                  Inside("a", "DISK.d88") + " in this run\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(Written(), With(images, In("out/DISK", kFirstFiles)));
    } else {
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(Written(),
                  With(images, With(In("out/DISK", kFirstFiles), In("out/disk", kFirstFiles))));
    }
}

// The folder an image's files go into: its name less the extension, and where that leaves
// no name this system can hold, the whole name with .files added.
struct FolderNameCase {
    const char* what;
    std::string image;
    std::string folder;         // natively
    std::string windowsFolder;  // for the Windows build; empty: as natively
};

void PrintTo(const FolderNameCase& testCase, std::ostream* os) { *os << testCase.what; }

class ImageFolderName : public TevigrabTest, public testing::WithParamInterface<FolderNameCase> {};

TEST_P(ImageFolderName, NeverLeavesTheTarget) {
    const FolderNameCase& test = GetParam();
    const std::string folder = test_support::TargetIsWindows() && !test.windowsFolder.empty()
                                   ? test.windowsFolder
                                   : test.folder;
    test_support::RunOptions options;
    std::string image = test.image;
    if (image == "-") {
        test_support::WriteBytes(imagePath, kOne);
        options.inputThroughPipe = imagePath.string();
    } else {
        test_support::WriteBytes(workDir / image, kOne);
    }
    const auto result = Run({"-x", "-C", "out", image}, options);
    EXPECT_EQ(result.out,
              kBanner +
                  Volume("Extracting " + image + " into " + Inside("out", folder), kFirstListing) +
                  "\n1 image, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 with "
                  "warnings, 0 errors\n");
    FileMap expected = In("out/" + folder, kFirstFiles);
    if (image != "-") expected[image] = kOne;
    EXPECT_EQ(Written(), expected);  // and nothing beside the work folder
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageFolderName,
    testing::Values(FolderNameCase{"name and extension", "games.d88", "games", ""},
                    FolderNameCase{"no extension", "games", "games.files", ""},
                    FolderNameCase{"only an extension", ".d88", ".d88.files", ""},
                    FolderNameCase{"the folder itself", "..d88", "..d88.files", ""},
                    FolderNameCase{"the folder above", "...d88", "...d88.files", ""},
                    FolderNameCase{"a trailing dot", "a..d88", "a.", "a..d88.files"},
                    FolderNameCase{"a trailing space", "a .d88", "a ", "a .d88.files"},
                    FolderNameCase{"the standard input", "-", "stdin", ""}),
    test_support::ByWhat());

// The summary adds up: every figure is what the lines above it tell, over images written
// afresh, kept with -k, damaged, and missing.
TEST_F(TevigrabCollection, SummaryAddsUpTheRecordsAboveIt) {
    test_support::WriteBytes(top / "one.d88", kOne);
    Disk damaged = WithStatus(tevidos_writer::VolumeDisk(kFiles), 1, 1, 0xB0);
    damaged.tracks[1].erase(damaged.tracks[1].begin() + 1);
    test_support::WriteBytes(top / "damaged.d88", d88_writer::ImageBytes({damaged}));
    test_support::WriteBytes(top / "two.d88", kTwo);
    // Two of one.d88's files are in its folder already, one of them with other bytes.
    fs::create_directories(workDir / "one");
    test_support::WriteBytes(workDir / "one" / "DATA.BIN", kFiles[0].contents);
    test_support::WriteBytes(workDir / "one" / "MYFILE.TXT", Pattern(9, 9));
    const auto result =
        Run({"-x", "-k", "../one.d88", "../damaged.d88", "../missing.d88", "../two.d88"});

    int listed = 0, kept = 0, errors = 0, warnedFiles = 0, volumes = 0;
    std::string lastWarned;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 4 && line[3] == ' ' &&
            std::isdigit(static_cast<unsigned char>(line[0]))) {
            ++listed;
        } else if (line.rfind("Extracting ", 0) == 0) {
            ++volumes;
        } else if (line.rfind("error: ", 0) == 0) {
            ++errors;
        } else if (line.find("exists, kept as it is") != std::string::npos) {
            ++kept;
        } else if (line.rfind("warning: ", 0) == 0) {
            // Each damaged file is counted once, however many lines it has.
            const std::string file = line.substr(9, line.find(':', 9) - 9);
            if (file != lastWarned) ++warnedFiles;
            lastWarned = file;
        }
    }
    // DATA.BIN holds its bytes already: -k leaves it unchanged, without a line.
    const std::string summary =
        "4 images, " + std::to_string(volumes) + " volumes, " + std::to_string(listed - kept - 1) +
        " files written, 1 unchanged, " + std::to_string(kept) + " kept, " +
        std::to_string(warnedFiles) + " with warnings, " + std::to_string(errors) + " error";
    EXPECT_NE(result.out.find("\n\n" + summary + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(summary,
              "4 images, 4 volumes, 14 files written, 1 unchanged, 1 kept, 4 with "
              "warnings, 1 error");
    EXPECT_EQ(result.exitStatus, 2);
}

// Over the files of an earlier run every file is unchanged, and a damaged one still counts
// as a file with warnings.
TEST_F(TevigrabCollection, SummaryCountsUnchangedFilesWithTheirWarnings) {
    Disk damaged = WithStatus(tevidos_writer::VolumeDisk(kFiles), 1, 1, 0xB0);
    damaged.tracks[1].erase(damaged.tracks[1].begin() + 1);
    test_support::WriteBytes(top / "damaged.d88", d88_writer::ImageBytes({damaged}));
    const std::string problems =
        kBanner +
        "warning: ../damaged.d88: DATA.BIN: 256 of 256 bytes come from sectors the image marks "
        "as damaged (status B0)\n"
        "warning: ../damaged.d88: MYFILE.TXT: 732 of 1500 bytes could not be read and are "
        "written as zeros\n"
        "warning: ../damaged.d88: MYFILE.TXT: 768 of 1500 bytes come from sectors the image "
        "marks as damaged (status B0)\n"
        "warning: ../damaged.d88: README.: 3 of 3 bytes could not be read and are written as "
        "zeros\n"
        "warning: ../damaged.d88: PROG.bin: 289 of 70000 bytes could not be read and are "
        "written as zeros\n";
    EXPECT_EQ(Run({"-x", "-q", "../damaged.d88"}).out,
              problems +
                  "1 image, 1 volume, 5 files written, 0 unchanged, 0 kept, 4 with "
                  "warnings, 0 errors\n");
    const auto again = Run({"-x", "-q", "../damaged.d88"});
    EXPECT_EQ(again.out, problems +
                             "1 image, 1 volume, 0 files written, 5 unchanged, 0 kept, 4 "
                             "with warnings, 0 errors\n");
    EXPECT_EQ(again.exitStatus, 1);
}

// -q shows the problems alone, each naming its image, and the summary.
TEST_F(TevigrabCollection, QuietRunShowsOnlyTheProblemsAndTheSummary) {
    test_support::WriteBytes(top / "one.d88", kOne);
    Disk damaged = tevidos_writer::VolumeDisk(kSecondDisk);
    damaged.tracks[1].erase(damaged.tracks[1].begin());
    test_support::WriteBytes(top / "damaged.d88", d88_writer::ImageBytes({damaged}));
    const auto result = Run({"-x", "--quiet", "../one.d88", "../damaged.d88", "../missing.d88"});
    EXPECT_EQ(result.out, kBanner +
                              "warning: ../damaged.d88: SECOND.DAT: 300 of 300 bytes could not be "
                              "read and are written as zeros\n"
                              "error: Can't open ../missing.d88: " +
                              Reason(ENOENT, "File not found.") +
                              "\n3 images, 2 volumes, 6 files written, 0 unchanged, 0 kept, 1 with "
                              "warnings, 1 error\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(Written(),
              With(With(In("one", kFirstFiles), {{"damaged/SECOND.DAT", Bytes(300, 0)}}),
                   {{"../one.d88", kOne}, {"../damaged.d88", d88_writer::ImageBytes({damaged})}}));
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

// A folder dropped on TEVIGRAB.exe in Explorer: every image found in it goes into a folder
// beside it, as a dropped image does, and not into a copy of the tree.
TEST_F(TevigrabCollection, FolderDroppedInExplorerPutsEachImageBesideItself) {
    if (!test_support::TargetIsWindows()) {
        GTEST_SKIP() << "only the Windows program can be started from Explorer";
    }
    fs::create_directories(top / "drop" / "Xanadu");
    test_support::WriteBytes(top / "drop" / "Xanadu" / "Disk 1.d88", kOne);
    test_support::WriteBytes(top / "drop" / "mixed.d88", kMixed);
    test_support::RunOptions explorer;
    explorer.terminal = test_support::Terminal::kInputAndOutput;
    explorer.enterAfter = "Press any key to close this window.";
    std::string drop = "Z:" + (top / "drop").string();
    for (char& c : drop) c = c == '/' ? '\\' : c;
    // Dropped on the program itself, and on a shortcut whose Target gives --jobs 1.
    for (std::vector<std::string> arguments : {std::vector<std::string>{}, {"--jobs", "1"}}) {
        SCOPED_TRACE(arguments.empty() ? "the default jobs" : "--jobs 1");
        fs::remove_all(top / "drop" / "Xanadu" / "Disk 1");
        fs::remove_all(top / "drop" / "mixed");
        arguments.push_back(drop);
        const auto result = Run(arguments, explorer);
        EXPECT_TRUE(result.waitedForEnter);
        // The console window wraps lines at 80 columns: these are taken apart first.
        std::string out;
        for (const char c : result.out) {
            if (c != '\r' && c != '\n') out += c;
        }
        EXPECT_NE(out.find("Extracting " + drop + "\\Xanadu\\Disk 1.d88 into " + drop +
                           "\\Xanadu\\Disk 1"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(out.find("2 images, 2 volumes, 6 files written"), std::string::npos)
            << result.out;
        EXPECT_EQ(result.exitStatus, 0);
        FileMap expected =
            With(In("../drop/Xanadu/Disk 1", kFirstFiles), In("../drop/mixed/disk1", kSecondFiles));
        expected["../drop/Xanadu/Disk 1.d88"] = kOne;
        expected["../drop/mixed.d88"] = kMixed;
        EXPECT_EQ(Written(), expected);  // and nothing in the folder it was started in
    }
}

// Two images of a dropped folder whose folders beside them would be one: the second is
// refused, and no hint names a folder to give, which would keep nothing apart there.
TEST_F(TevigrabCollection, ImagesDroppedWhoseFoldersWouldBeOneAreRefusedWithoutHint) {
    if (!test_support::TargetIsWindows()) {
        GTEST_SKIP() << "only the Windows program can be started from Explorer";
    }
    fs::create_directories(top / "drop");
    test_support::WriteBytes(top / "drop" / "Game.d77", kOne);
    test_support::WriteBytes(top / "drop" / "Game.d88", kOne);
    test_support::RunOptions explorer;
    explorer.terminal = test_support::Terminal::kInputAndOutput;
    explorer.enterAfter = "Press any key to close this window.";
    std::string drop = "Z:" + (top / "drop").string();
    for (char& c : drop) c = c == '/' ? '\\' : c;
    const auto result = Run({drop}, explorer);
    EXPECT_TRUE(result.waitedForEnter);
    std::string out;
    for (const char c : result.out) {
        if (c != '\r' && c != '\n') out += c;
    }
    EXPECT_NE(out.find("error: " + drop + "\\Game.d88: its folder " + drop +
                       "\\Game is already used by " + drop + "\\Game.d77 in this run"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(out.find("hint:"), std::string::npos) << result.out;
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(Written(), With(In("../drop/Game", kFirstFiles),
                              {{"../drop/Game.d77", kOne}, {"../drop/Game.d88", kOne}}));
}

// A shortcut to TEVIGRAB.exe with options, onto which images are dropped: Explorer starts
// it with the shortcut's options before the images, and they hold. Without -j, Japanese
// names get the hint that -j exists.
TEST_F(TevigrabCollection, OptionsOfAShortcutHoldForTheImagesDroppedOnIt) {
    if (!test_support::TargetIsWindows()) {
        GTEST_SKIP() << "only the Windows program can be started from Explorer";
    }
    // ｹﾞｰﾑ.BAS and ソ表.DAT.
    const Bytes japanese = d88_writer::ImageBytes(
        {tevidos_writer::VolumeDisk({{"\xB9\xDE\xB0\xD1", "BAS", Pattern(30, 1)},
                                     {"\x83\x5C\x95\x5C", "DAT", Pattern(40, 2)}})});
    test_support::WriteBytes(top / "jp.d88", japanese);
    std::string image = "Z:" + (top / "jp.d88").string();
    for (char& c : image) c = c == '/' ? '\\' : c;
    test_support::RunOptions explorer;
    explorer.terminal = test_support::Terminal::kInputAndOutput;
    explorer.enterAfter = "Press any key to close this window.";
    const std::string hint =
        "TEVIGRAB: note: some names hold bytes 80h-FFh; if they are Japanese, -j writes them as "
        "Unicode\n";

    const auto decoded = Run({"-j", image}, explorer);
    EXPECT_TRUE(decoded.waitedForEnter);
    EXPECT_NE(decoded.out.find("001 ｹﾞｰﾑ.BAS"), std::string::npos) << decoded.out;
    EXPECT_NE(decoded.out.find("002 ソ表.DAT"), std::string::npos) << decoded.out;
    EXPECT_EQ(decoded.err, "");
    EXPECT_EQ(decoded.exitStatus, 0);
    EXPECT_EQ(Written(), (FileMap{{"../jp.d88", japanese},
                                  {"../jp/ｹﾞｰﾑ.BAS", Pattern(30, 1)},
                                  {"../jp/ソ表.DAT", Pattern(40, 2)}}));

    fs::remove_all(top / "jp");
    const auto stored = Run({image}, explorer);
    EXPECT_TRUE(stored.waitedForEnter);
    EXPECT_EQ(stored.err, hint);
    EXPECT_EQ(stored.exitStatus, 0);

    // Options that do not hold say so, and the window waits.
    const auto wrong = Run({"-z", image}, explorer);
    EXPECT_TRUE(wrong.waitedForEnter);
    EXPECT_NE(wrong.out.find("error: unknown option -z"), std::string::npos) << wrong.out;
    EXPECT_EQ(wrong.exitStatus, 2);
    // The shortcut opened alone shows what a double click shows.
    const auto alone = Run({"-j"}, explorer);
    EXPECT_TRUE(alone.waitedForEnter);
    EXPECT_NE(alone.out.find("Images dropped on TEVIGRAB.exe"), std::string::npos) << alone.out;
    EXPECT_EQ(alone.exitStatus, 0);
}

}  // namespace
