// TEVIGRAB end to end, the words of the report: one line for each problem whatever a path
// holds, the system's reason for an image it could not read, and what a run says of the
// files and images it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabReports = TevigrabTest;

// An image of one formatted disk that holds no TEVI-DOS volume.
const Bytes kForeign = d88_writer::ImageBytes({d88_writer::FormattedDisk(154)});

// A run over images beside the work folder whose paths hold control characters.
struct ControlCase {
    const char* what;
    std::vector<std::string> images;  // written beside the work folder, below its parent
    std::vector<std::string> arguments;
    std::string out;  // after the banner
    std::string err;
    int exitStatus;
    bool needsNewlines = true;  // Windows holds no line end in a file name
};

void PrintTo(const ControlCase& testCase, std::ostream* os) { *os << testCase.what; }

class ControlInPath : public TevigrabTest, public testing::WithParamInterface<ControlCase> {};

// Each problem is one line, which a path holding a line end or a control character can never
// break or forge: those show as '_', byte for byte.
TEST_P(ControlInPath, NeverMakesALineOfItsOwn) {
    if (GetParam().needsNewlines && test_support::TargetIsWindows()) {
        GTEST_SKIP() << "Windows holds no line end in a file name";
    }
    for (const std::string& image : GetParam().images) {
        fs::create_directories((top / image).parent_path());
        test_support::WriteBytes(top / image, kForeign);
    }
    const auto result = Run(GetParam().arguments);
    EXPECT_EQ(result.out, kBanner + GetParam().out);
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ControlInPath,
    testing::Values(
        ControlCase{"quiet",
                    {"a\nerror: fake.d88"},
                    {"-q", "../a\nerror: fake.d88"},
                    "error: ../a_error: fake.d88: not TEVI-DOS format\n",
                    "",
                    2},
        ControlCase{"check of a folder",
                    {"c/x\nerror: y.d88"},
                    {"-t", "-x", "../c"},
                    "error: ../c/x_error: y.d88: not TEVI-DOS format\n"
                    "1 image, 0 volumes, 0 files checked, 0 with warnings, 1 error\n",
                    "",
                    2},
        ControlCase{
            "listing of a missing image",
            {},
            {"../no\r\nerror: such.d88"},
            "error: Can't open ../no__error: such.d88: " + Reason(ENOENT, "File not found.") + "\n",
            "",
            2},
        ControlCase{"extraction of an image whose path holds a C1 control",
                    {"\xC2\x9B"
                     "7m.d88"},
                    {"-x",
                     "../\xC2\x9B"
                     "7m.d88"},
                    "\nerror: ../__7m.d88: not TEVI-DOS format\n\n"
                    "1 image, 0 volumes, 0 files written, 0 unchanged, 0 kept, 0 with warnings, "
                    "1 error\n",
                    "",
                    2,
                    false}),
    test_support::ByWhat());

// Files that are no D88 image, by the reason the reader gives.
struct NoImageFile {
    const char* why;
    Bytes bytes;
};

Bytes StartingWith(Bytes start) {
    start.resize(3000, 0x5A);
    return start;
}

const std::vector<NoImageFile> kNoImages = {
    {"empty file", {}},
    {"a zip archive", StartingWith({'P', 'K', 3, 4, 20, 0})},
    {"a JPEG image", StartingWith({0xFF, 0xD8, 0xFF, 0xE1})}};

// A run over ../image.d88 (IMAGE in the texts), a file that is no D88 image (WHY in the texts).
struct NoImageCase {
    const char* what;
    std::vector<std::string> arguments;  // before the image
    std::string out;                     // after the banner
    std::string err;
    int exitStatus = 2;
};

void PrintTo(const NoImageCase& testCase, std::ostream* os) { *os << testCase.what; }

class NoImage : public TevigrabTest, public testing::WithParamInterface<NoImageCase> {};

std::string Filled(std::string text, const std::string& why) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"IMAGE", "../image.d88"},
                                      std::pair<std::string, std::string>{"WHY", why}}) {
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size())) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

// Every mode says why the file is no image: the line "not TEVI-DOS format" as it always was,
// and the reason in a note on standard error after it; -t and --disks in their error line.
TEST_P(NoImage, SaysWhyInEveryMode) {
    for (const NoImageFile& file : kNoImages) {
        SCOPED_TRACE(file.why);
        test_support::WriteBytes(imagePath, file.bytes);
        std::vector<std::string> arguments = GetParam().arguments;
        arguments.push_back("../image.d88");
        const auto result = Run(arguments);
        EXPECT_EQ(result.out, kBanner + Filled(GetParam().out, file.why));
        EXPECT_EQ(result.err, Filled(GetParam().err, file.why));
        EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
        EXPECT_TRUE(Written().empty());
    }
}

const std::string kNote = "TEVIGRAB: note: IMAGE is no D88 image: WHY\n";

INSTANTIATE_TEST_SUITE_P(
    Modes, NoImage,
    testing::Values(
        NoImageCase{"listing", {}, "\nerror: not TEVI-DOS format\n", kNote},
        NoImageCase{"quiet", {"-q"}, "error: IMAGE: not TEVI-DOS format\n", kNote},
        NoImageCase{"disk asked for", {"-d", "0"}, "\nerror: IMAGE holds no disk\n", kNote},
        NoImageCase{"each image",
                    {"-x"},
                    "\nerror: IMAGE: not TEVI-DOS format\n\n1 image, 0 volumes, 0 files written, 0 "
                    "unchanged, 0 kept, 0 with warnings, 1 error\n",
                    kNote},
        NoImageCase{"check",
                    {"-t"},
                    "error: IMAGE: not a D88 image: WHY\n"
                    "1 image, 0 volumes, 0 files checked, 0 with warnings, 1 error\n",
                    ""},
        NoImageCase{"disks", {"--disks"}, "\nerror: IMAGE: not a D88 image: WHY\n", ""},
        NoImageCase{
            "disks of each image",
            {"--disks", "-x"},
            "\nerror: IMAGE: not a D88 image: WHY\n\n1 image, 0 disks, 0 volumes, 1 error\n",
            ""}),
    test_support::ByWhat());

// The catalogue holds the file, with no disk, and the reason.
TEST_F(TevigrabReports, NoImageHasNoDiskInTheCatalogue) {
    for (const NoImageFile& file : kNoImages) {
        SCOPED_TRACE(file.why);
        test_support::WriteBytes(imagePath, file.bytes);
        const auto result = Run({"--json", "../image.d88"});
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
        EXPECT_NE(result.out.find(std::string("\"disks\":0,\"problem\":\"") + file.why + "\"}\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.err, Filled("error: IMAGE: not TEVI-DOS format\n" + kNote, file.why));
        EXPECT_EQ(result.exitStatus, 2);
    }
}

// A read of the image that fails (EIO, as a failing disk gives) says so with the system's
// reason wherever it happens: as the image is opened, as its disks are indexed, and inside
// the DataArea, whose files are still listed.
struct ReadFaultCase {
    const char* what;
    std::string read;  // the pread of the image that fails, as the race library counts them
    std::vector<std::string> arguments;  // before the image
    std::string out;                     // after the banner
    int exitStatus;
};

void PrintTo(const ReadFaultCase& testCase, std::ostream* os) { *os << testCase.what; }

class ReadFault : public TevigrabTest, public testing::WithParamInterface<ReadFaultCase> {};

TEST_P(ReadFault, SaysTheSystemsReason) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "the race library is Linux's";
    // Files over more than a window of the image, so that its DataArea takes several reads.
    test_support::WriteBytes(
        imagePath,
        d88_writer::ImageBytes({tevidos_writer::VolumeDisk({{"A", "BIN", Pattern(300000, 1)}})}));
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.push_back("../image.d88");
    test_support::RunOptions options;
    options.environment = RaceEnvironment(GetParam().read + " *image.d88 fail");
    const auto result = Run(arguments, options);
    EXPECT_EQ(result.out, kBanner + GetParam().out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
}

const std::string kIoError = Reason(EIO, "");

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadFault,
    testing::Values(
        ReadFaultCase{
            "at the open", "pread:1", {}, "error: Can't open ../image.d88: " + kIoError + "\n", 2},
        ReadFaultCase{"of the first disk header",
                      "pread:2",
                      {},
                      "error: Can't read ../image.d88: " + kIoError + "\n",
                      2},
        ReadFaultCase{"of the first disk header, quiet",
                      "pread:2",
                      {"-q"},
                      "error: Can't read ../image.d88: " + kIoError + "\n",
                      2},
        ReadFaultCase{"in the data area",
                      "pread:8",
                      {"-l"},
                      "\n" + Line(1, "A.BIN", 0, 300000) +
                          "warning: A.BIN: 1024 of 300000 bytes could not be read and are "
                          "written as zeros\n"
                          "error: Can't read ../image.d88: " +
                          kIoError + "\n" + kComplete,
                      1}),
    test_support::ByWhat());

// A volume that holds three files of one name: the folder ends with the last one's bytes,
// and the report counts the files as they end, said once, fresh, again and with -k.
TEST_F(TevigrabReports, FilesOfOneNameCountAsTheFolderEnds) {
    test_support::WriteBytes(
        imagePath,
        d88_writer::ImageBytes({tevidos_writer::VolumeDisk({{"SAME", "DAT", Pattern(10, 1)},
                                                            {"OTHER", "TXT", Pattern(5, 2)},
                                                            {"SAME", "DAT", Pattern(4, 9)},
                                                            {"SAME", "DAT", Pattern(6, 3)}})}));
    const std::string listing =
        "\nExtracting ../image.d88 into image\n" + Line(1, "SAME.DAT", 0, 10) +
        "warning: SAME.DAT: file 004 of the same name replaces it\n" + Line(2, "OTHER.TXT", 10, 5) +
        Line(3, "SAME.DAT", 15, 4) + Line(4, "SAME.DAT", 19, 6);
    const FileMap files = {{"image/SAME.DAT", Pattern(6, 3)}, {"image/OTHER.TXT", Pattern(5, 2)}};
    const auto fresh = Run({"-x", "../image.d88"});
    EXPECT_EQ(fresh.out, kBanner + listing + kComplete +
                             "\n1 image, 1 volume, 2 files written, 0 unchanged, 0 kept, 1 with "
                             "warnings, 0 errors\n");
    EXPECT_EQ(fresh.exitStatus, 0);
    EXPECT_EQ(Written(), files);

    const auto again = Run({"-x", "../image.d88"});
    EXPECT_EQ(again.out, kBanner + listing + kComplete +
                             "\n1 image, 1 volume, 0 files written, 2 unchanged, 0 kept, 1 with "
                             "warnings, 0 errors\n");
    EXPECT_EQ(again.exitStatus, 0);
    EXPECT_EQ(Written(), files);

    // -k names only the file it keeps from other bytes; the one that holds its bytes is
    // unchanged, without a line.
    test_support::WriteBytes(workDir / "image" / "OTHER.TXT", Pattern(3, 7));
    const auto kept = Run({"-x", "-k", "../image.d88"});
    EXPECT_EQ(kept.out,
              kBanner + "\nExtracting ../image.d88 into image\n" + Line(1, "SAME.DAT", 0, 10) +
                  "warning: SAME.DAT: file 004 of the same name replaces it\n" +
                  Line(2, "OTHER.TXT", 10, 5) + "warning: OTHER.TXT exists, kept as it is\n" +
                  Line(3, "SAME.DAT", 15, 4) + Line(4, "SAME.DAT", 19, 6) + kComplete +
                  "\n1 image, 1 volume, 0 files written, 1 unchanged, 1 kept, 1 with warnings, 0 "
                  "errors\n");
    EXPECT_EQ(kept.exitStatus, 0);
    EXPECT_EQ(Written(),
              (FileMap{{"image/SAME.DAT", Pattern(6, 3)}, {"image/OTHER.TXT", Pattern(3, 7)}}));

    // Onto standard output every file goes, and nothing replaces another.
    const auto piped = Run({"-O", "../image.d88"});
    EXPECT_EQ(piped.out.size(), 25u);
    EXPECT_EQ(piped.err.find("replaces"), std::string::npos) << piped.err;
}

// A folder given without -x, which reads folders, says how it would be read; with -x and
// -q too.
TEST_F(TevigrabReports, FolderWithoutEachSaysThatEachReadsIt) {
    fs::create_directory(top / "coll");
    test_support::WriteBytes(top / "coll" / "one.d88",
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    const FileMap before = Written();
    const std::string lines = "error: Can't open ../coll: " + Reason(EISDIR, "Access denied.") +
                              "\nhint: -x reads the images in a folder (TEVIGRAB -x ../coll)\n";
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"-q"}, {"-l"}, {"--disks"}}) {
        std::vector<std::string> arguments = options;
        arguments.push_back("../coll");
        const auto result = Run(arguments);
        EXPECT_EQ(result.out, kBanner + lines);
        EXPECT_EQ(result.exitStatus, 2);
    }
    EXPECT_EQ(Written(), before);
}

// The same image given twice would go into its own folder twice: the hint says to give it
// once, not to give the folder that holds the images.
TEST_F(TevigrabReports, SameImageGivenTwiceIsToldSo) {
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    const std::string again = test_support::TargetIsWindows() ? "..\\image.d88" : ".././image.d88";
    const auto result = Run({"-x", "-q", "../image.d88", again});
    EXPECT_EQ(
        result.out,
        kBanner + "error: " + again +
            ": its folder image is already used by ../image.d88 in this run\n"
            "hint: ../image.d88 and " +
            again +
            " are the same image: give it once\n"
            "2 images, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 with warnings, 1 error\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(Written(), Stored(FirstDiskFiles("image/")));
}

// A stored name holding C2h 9Bh, which a UTF-8 terminal takes for the control sequence
// introducer: the listing and the problem lines show it as "__"; the file keeps the disk's
// bytes, where C2h is the katakana TSU and 9Bh the first byte of a Japanese character.
TEST_F(TevigrabReports, C1ControlInAStoredNameNeverReachesTheTerminal) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "Windows reads stored names in its code page, where 9Bh is a character";
    }
    const std::string stored =
        "\xC2\x9B"
        "7m";
    const auto result = RunOn(tevidos_writer::VolumeDisk({{stored, "", Pattern(5, 1)}}), {"-k"});
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "__7m.", 0, 5) + kComplete);
    EXPECT_EQ(Written(), (FileMap{{stored + ".", Pattern(5, 1)}}));
    test_support::WriteBytes(workDir / (stored + "."), Pattern(2, 2));
    const auto kept = Run({"-k", "-q", imagePath.string()});
    EXPECT_EQ(kept.out,
              kBanner + "warning: " + imagePath.string() + ": __7m. exists, kept as it is\n");
}

}  // namespace
