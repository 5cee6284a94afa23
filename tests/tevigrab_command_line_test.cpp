// TEVIGRAB end to end, its command line: no arguments, help and version, the options and
// their errors, and errors that say why.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabCommandLine = TevigrabTest;

// A run given nothing counts as a command line error: it prints the banner and usage that also
// open the help text, yet it ends with status 2, where a request for help ends with 0.
TEST_F(TevigrabCommandLine, WithoutArgumentsPrintsUsage) {
    const auto result = Run({});
    EXPECT_EQ(result.out, kBanner + kUsage);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 2);
    // Written gives the files now in the work folder, so an empty result means the run left
    // nothing behind before it stopped.
    EXPECT_TRUE(Written().empty());
}

// The help is compared whole, so a change to an option's wording, spacing or place in the list has
// to be made here as well. Each way of asking must give exactly the same text.
TEST_F(TevigrabCommandLine, HelpNamesEveryOptionAndTheStatuses) {
    // Asked for beside options that move the report to standard error, the help still goes
    // to standard output.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"-h"}, {"--help"}, {"--json", "--help"}, {"-O", "-h"}}) {
        // The loop's passes share the same checks, so a failure needs the trace to tell them
        // apart. It shows the first argument alone: the last two cases appear as --json and -O,
        // not as the help option that follows.
        SCOPED_TRACE(arguments.front());
        const auto result = Run(arguments);
        // Neighbouring literals are joined into one, so the break between "writes them " and
        // "into\n" prints nothing; a printed line ends only at \n. A space lost at such a break
        // would run two words together in the expected text.
        EXPECT_EQ(
            result.out,
            kBanner + kUsage +
                "  or:   TEVIGRAB [options] [--] <filename.d88> [extension]\n"
                "  or:   TEVIGRAB -x [options] [--] <filename.d88>...\n"
                "  or:   TEVIGRAB -c|-r [options] <filename.d88> FILE[::NAME.EXT]...\n"
                "  or:   TEVIGRAB --delete|--rename [options] <filename.d88> NAME...\n"
                "  Lists the files of the TEVI-DOS volume on a D88 disk image and writes them "
                "into\n"
                "  the current directory. An extension given after the image (without the dot)\n"
                "  extracts only the files with that extension, letters compared without regard\n"
                "  to case. An image named - is read from standard input. An archive (.zip; on\n"
                "  Linux also .7z, .lzh, .tar and its compressed forms) is read in memory as the\n"
                "  folder it holds: one image in it stands for the archive, several need -x.\n"
                "  -l, --list             list the files without writing them\n"
                "  -d, --disk N           read disk N of the image (0 to 63) instead of disk 0\n"
                "  -C, --directory DIR    write the files into DIR, made if it is missing, "
                "instead\n"
                "                         of the current directory\n"
                "  -e, --extension EXT    only the files with the extension EXT\n"
                "  -m, --match PATTERN    only the files whose name matches PATTERN (*, ? and "
                "[...]\n"
                "                         as in the shell, letters without regard to case); may "
                "be\n"
                "                         given more than once\n"
                "  -k, --keep-old-files   leave every file already in the directory as it is\n"
                "  -O, --to-stdout        write the files' bytes to standard output, one after\n"
                "                         another, and the report to standard error\n"
                "  -x, --each             extract every image given into a folder of its own, "
                "named\n"
                "                         after the image (with several disks, each disk into "
                "diskN\n"
                "                         inside it); a folder given is searched for images\n"
                "                         (.d88, .d77, .88d) and archives, and each keeps its "
                "place\n"
                "                         in the tree below it\n"
                "  -t, --test             check the images: read every selected volume (every "
                "disk\n"
                "                         with -x) as extraction would, write nothing, and print\n"
                "                         only what is wrong, then the summary line\n"
                "  -q, --quiet            print only errors, warnings and, with -x, the summary\n"
                "                         line\n"
                "      --jobs N           with -x, extract N images at once (by default as many "
                "as\n"
                "                         the system has cores, at most 8; 1 extracts one after\n"
                "                         another)\n"
                "  -j, --sjis             read the names on the disk as Shift_JIS and write them\n"
                "                         as Unicode\n"
                "      --json             write a catalogue instead of the report: a JSON object\n"
                "                         on a line of its own for each image, disk and file, "
                "with\n"
                "                         its CRC-32 and SHA-1\n"
                "      --disks            list the disks of the image instead, one line each: its\n"
                "                         number for --disk, its name, its media (2D, 2DD, 2HD, "
                "1D,\n"
                "                         1DD or the byte in hex), write-protected yes or no,\n"
                "                         TEVI-DOS volume yes or no, and its free bytes\n"
                "  -c, --create           make a new image of one 2HD disk with an empty TEVI-DOS\n"
                "                         volume and the files given after it\n"
                "  -r, --append           add the files given after the image after its last\n"
                "                         file; one of a name the disk holds replaces it in its\n"
                "                         place (with -k it is kept); FILE::NAME.EXT gives the\n"
                "                         name on the disk\n"
                "      --delete           delete the files so named (and those -e and -m choose)\n"
                "                         from the image; the files after them move down\n"
                "      --rename           rename the file OLD on the disk to NEW:\n"
                "                         --rename IMAGE OLD NEW\n"
                "  -V, --label NAME       with --create, the disk's name (at most 16 bytes)\n"
                "      --ignore-protection  change a disk the image marks write-protected\n"
                "  -h, --help             show this help\n"
                "      --version          show the version\n"
                "  --                     end the options (for an image path that begins with -)\n"
                "  Exit status: 0 every file written whole, 1 a file could not be written or is\n"
                "  incomplete or damaged, nothing matched what was asked, or the listing could "
                "not\n"
                "  be written, 2 stopped before the directory (command line, memory, open, "
                "format).\n"
                "  Changing an image (-c, -r, --delete, --rename): 0 it holds what was asked, 1 "
                "it\n"
                "  could not be written, 2 the change was refused; the image stays as it was "
                "but\n"
                "  for 0. Names on the disk have at most 8 bytes and an extension of 3; with -j\n"
                "  they are stored in Shift_JIS.\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 0);
    }
}

// The image holds a file, DATA.BIN, that an ordinary run would extract. That the work folder stays
// empty therefore shows that --version ended the run before extraction, even with a readable image
// beside it.
TEST_F(TevigrabCommandLine, VersionIsTheProjectsAndAllTheRunDoes) {
    // Given before an image, it still writes nothing.
    test_support::WriteBytes(
        imagePath,
        d88_writer::ImageBytes({tevidos_writer::VolumeDisk({{"DATA", "BIN", Pattern(256)}})}));
    // Only the first element spells out its type. The loop deduces the list's element type from it
    // and converts the bare braces that follow; with bare braces throughout, nothing could be
    // deduced and the loop would not compile.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--version"},
                                                      {"--version", imagePath.string()},
                                                      {"--json", "--version", imagePath.string()},
                                                      {"-O", "--version"}}) {
        // The first two cases both appear as --version in a failure, with and without the image,
        // as the trace takes only the first argument.
        SCOPED_TRACE(arguments.front());
        const auto result = Run(arguments);
        // PROJECT_VERSION has to be a macro for a string literal: it is joined with the literals
        // on either side at compile time, so the expected version follows the build and is not
        // written out here.
        EXPECT_EQ(result.out, kBanner + "TEVIGRAB " PROJECT_VERSION "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_TRUE(Written().empty());
    }
}

TEST_F(TevigrabCommandLine, SlashQuestionMarkIsHelpOnWindowsOnly) {
    // The output of --help serves as the reference for /?, so the long text need not be repeated.
    // Only the Windows branch uses it.
    const auto help = Run({"--help"});
    const auto result = Run({"/?"});
    // The target decides, not the machine the tests were built on: the same argument is an option
    // for a Windows program and an ordinary absolute path elsewhere.
    if (test_support::TargetIsWindows()) {
        EXPECT_EQ(result.out, help.out);
        EXPECT_EQ(result.exitStatus, 0);
    } else {
        // Outside Windows /? is taken as an image path, a file named ? in the root folder, and
        // fails like any other missing image. The system's text can be written out here because
        // this branch never meets the Windows wording.
        EXPECT_EQ(result.out, kBanner + "error: Can't open /?: No such file or directory\n");
        EXPECT_EQ(result.exitStatus, 2);
    }
}

// The image cannot be opened: the line names it and says why, and no blank line follows.
TEST_F(TevigrabCommandLine, ImageThatCannotBeOpenedIsNamedWithTheReason) {
    // The file name has a space in it, so the check also shows that the path reaches the program
    // as one argument and is printed whole, without quotes.
    const std::string missing = (top / "no such.d88").string();
    const auto result = Run({missing});
    // Reason is given both forms of the cause, an errno value and the Windows wording, because the
    // two systems describe the same failure in different words. The rest of the line is the same
    // on both.
    EXPECT_EQ(result.out, kBanner + "error: Can't open " + missing + ": " +
                              Reason(ENOENT, "File not found.") + "\n");
    EXPECT_EQ(result.exitStatus, 2);

    // The second run names a folder that does exist. Its error must differ from that of a missing
    // file: EISDIR or "Access denied.", not ENOENT.
    const auto folder = Run({workDir.string()});
    // A folder is a likely argument for -x, so the error is followed by a hint that repeats the
    // path in a command ready to use. The missing file above gets no such line.
    EXPECT_EQ(folder.out, kBanner + "error: Can't open " + workDir.string() + ": " +
                              Reason(EISDIR, "Access denied.") +
                              "\nhint: -x reads the images in a folder (TEVIGRAB -x " +
                              workDir.string() + ")\n");
    EXPECT_EQ(folder.exitStatus, 2);
}

TEST_F(TevigrabCommandLine, ImagePathWithAnyCharactersOpensAndIsShownAsGiven) {
    // The name mixes Japanese letters, a sign, an accented letter and a space, so a conversion
    // that loses any of them keeps the image from being found.
    const fs::path unicode = top / "ディスク №1 ä.d88";
    test_support::WriteBytes(unicode, d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    const auto listed = Run({unicode.string(), "TXT"});
    // Line takes the file's number, name, start and length: 256 and 1500 print as
    // 00000100-000006DC (1500), because 256 + 1500 = 1756 = 0x6DC, which makes the end one past
    // the last byte. The number stays 2 although this is the only file listed, so choosing by
    // extension does not renumber.
    EXPECT_EQ(listed.out, kBanner + "\n" + Line(2, "MYFILE.TXT", 256, 1500) + kComplete);
    EXPECT_EQ(listed.exitStatus, 0);

    const std::string missing = (top / "無い ディスク.d88").string();
    const auto failed = Run({missing});
    // The path must come back unchanged in the error too. Its bytes outside ASCII are not control
    // characters, so none of them may turn into '_' as those in the next test do.
    EXPECT_EQ(failed.out, kBanner + "error: Can't open " + missing + ": " +
                              Reason(ENOENT, "File not found.") + "\n");
    EXPECT_EQ(failed.exitStatus, 2);
}

// What the user typed comes back in messages as typed, but for the bytes that would drive
// the terminal: each becomes '_', on standard output and standard error alike.
TEST_F(TevigrabCommandLine, EchoedArgumentsNeverDriveTheTerminal) {
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    // A plain file bearing the name later given to -C makes that run fail with ENOTDIR where such
    // a name is allowed. Without it -C would make the missing folder and there would be no error
    // to look at.
    test_support::WriteBytes(workDir / "pl\x1B[7min", {});
    // Windows takes no control character in a path.
    const std::string notFound = Reason(ENOENT, "Invalid name.");
    // One run: the arguments as typed and the exact text expected on each stream. The exit status
    // is left out, as this test looks only at how the arguments are echoed.
    struct Echo {
        std::vector<std::string> arguments;
        std::string out;  // after the banner
        std::string err;
    };
    // A \x escape takes in every hex digit that follows it, so the character after it must not be
    // one: in "x\x1By.d88" the y ends the escape. Only the control byte itself is replaced, so ESC
    // followed by [31m is shown as _[31m, and a pattern with ESC at its start and BEL at its end
    // gets two underscores.
    for (const Echo& echo : std::vector<Echo>{
             {{"img\x1B[31m.d88"}, "error: Can't open img_[31m.d88: " + notFound + "\n", ""},
             {{"--\x1B[7m"}, "error: unknown option --_[7m\n" + kUsageAfterError, ""},
             {{"-d", "\x07", imagePath.string()},
              "error: the disk number must be 0 to 63: _\n" + kUsageAfterError,
              ""},
             {{"-l", "-m", "\x1B]0;title\x07", imagePath.string()},
              "\nwarning: no file matches _]0;title_\n" + kComplete,
              ""},
             {{"-C", "pl\x1B[7min", imagePath.string()},
              "\nerror: Can't open directory pl_[7min: " + Reason(ENOTDIR, "Invalid name.") + "\n",
              ""},
             // The catalogue holds the path as JSON escapes it.
             {{"--json", "x\x1By.d88"},
              "{\"type\":\"image\",\"path\":\"x\\u001by.d88\",\"error\":\"Can't open "
              "x\\u001by.d88: " +
                  notFound + "\"}\n",
              "error: Can't open x_y.d88: " + notFound + "\n"}}) {
        // The trace repeats the first argument raw, so for some cases a failure message of the
        // test itself contains the control byte.
        SCOPED_TRACE(echo.arguments.front());
        const auto result = Run(echo.arguments);
        // Beside the catalogue no banner.
        const bool catalogue = echo.arguments.front() == "--json";
        // The parentheses are needed because + binds tighter than ?:. Without them the catalogue
        // case would compare with an empty string and leave echo.out out of the expectation.
        EXPECT_EQ(result.out, (catalogue ? "" : kBanner) + echo.out);
        EXPECT_EQ(result.err, echo.err);
    }
}

// On Windows "C:" alone is the current folder of drive C, as every program reads it: the
// files go there, not to the drive's root. Wine maps the Linux root as drive Z.
TEST_F(TevigrabCommandLine, DriveLetterAloneIsThatDrivesCurrentFolder) {
    // GTEST_SKIP returns from the test at once, so nothing below runs on other systems, where "Z:"
    // would be an ordinary folder name.
    if (!test_support::TargetIsWindows()) GTEST_SKIP() << "drive letters are Windows' own";
    // The program runs with the work folder as its current folder, so that folder is also the
    // current one of drive Z. Were "Z:" taken as the root, the files would land there and Written
    // would not show them.
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"-C", "Z:", "BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + kBinListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    // The extension BIN also picks PROG.bin, whose letters keep their case when written, and
    // EMPTY.BIN, which must be created although it has no bytes.
    EXPECT_EQ(Written(), (FileMap{{"DATA.BIN", kFiles[0].contents},
                                  {"PROG.bin", kFiles[3].contents},
                                  {"EMPTY.BIN", {}}}));
}

// Options: a run given an image of two disks, "IMG" in the arguments and the expected
// output standing for the image's path.
struct OptionCase {
    // A short description that tells the cases apart when one fails. It points to a string
    // literal, so there is nothing to free.
    const char* what;
    // The image's name begins with '-', so "IMG" needs "--" before it, while "./IMG" does not.
    // Given bare, it is read as bundled short options: t is one, w is not, which gives "unknown
    // option -w in -two.d88".
    std::vector<std::string> arguments;
    // The text starts with a blank line once the image has been opened: "no such disk" has one, an
    // unknown option or an image that cannot be opened has none. kUsageAfterError follows only
    // errors in the command line, not those about the image or the output folder.
    std::string out;  // after the banner
    // In this table 0 stands for a run that did what was asked, 1 for an extension that matched no
    // file, and 2 for a run that was refused.
    int exitStatus;
    // A case names just the files its run should add, with paths relative to the work folder such
    // as out/DATA.BIN. The test body adds the image and the file "plain", so an empty map means
    // that the run wrote nothing.
    FileMap files;  // left in the work folder afterwards, the image "-two.d88" included
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const OptionCase& testCase, std::ostream* os) { *os << testCase.what; }

// The rows differ only in the disk number and the free bytes, as the two disks hold different
// files. A change to kFiles or kSecondDisk that alters the space they take changes these figures
// too.
const std::string kBothDisks = kDiskHeader +
                               "   0 TEVI-DOS         2HD   no        yes      1338289\n" +
                               "   1 TEVI-DOS         2HD   no        yes      1409748\n";

// TevigrabTest supplies the folders and the means to run the program, WithParamInterface supplies
// GetParam. Each case gets a fixture object of its own.
class TevigrabOptions : public TevigrabTest, public testing::WithParamInterface<OptionCase> {};

// Every case meets the same work folder: the two-disk image, an empty folder "out" and an empty
// file "plain". The run's two streams, its status and the files left in the folder are then
// compared with the case.
TEST_P(TevigrabOptions, RunAsAsked) {
    const OptionCase& test = GetParam();
    // The order of the volumes fixes their numbers: kFiles is disk 0, read when no -d is given,
    // and kSecondDisk is disk 1. An image of these two has no disk 2, which is the case that asks
    // for "-d 2".
    const Bytes image = d88_writer::ImageBytes(
        {tevidos_writer::VolumeDisk(kFiles), tevidos_writer::VolumeDisk(kSecondDisk)});
    // The image lies in the work folder under a name that begins with '-'.
    test_support::WriteBytes(workDir / "-two.d88", image);
    // This folder is there before the run, so the cases that write to "out" cover an existing
    // folder, while the one with "new/deeper" covers folders the program has to make.
    fs::create_directory(workDir / "out");
    // A file where a folder is wanted: "--directory plain" must fail and leave the file as it is.
    test_support::WriteBytes(workDir / "plain", {});
    // Takes its text by value, so the shared table of cases stays unchanged, and replaces every
    // IMG in it: "./IMG" becomes "./-two.d88", and "IMG holds 2 disks" becomes "-two.d88 holds 2
    // disks".
    const auto substitute = [](std::string text) {
        for (std::size_t at = text.find("IMG"); at != std::string::npos;
             at = text.find("IMG", at)) {
            // The 3 is the length of "IMG". The search goes on from the start of the inserted
            // name, which is why that name must not contain IMG itself: the loop would then never
            // end.
            text.replace(at, 3, "-two.d88");
        }
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : test.arguments) arguments.push_back(substitute(argument));

    // The run starts in the work folder, so the relative paths in the cases, such as "out",
    // "plain" and the image's bare name, all resolve there.
    const auto result = Run(arguments);
    // The expected text goes through the same replacement as the arguments, shared constants such
    // as the listings included. The letters IMG therefore cannot be used in an expected text to
    // mean themselves.
    EXPECT_EQ(result.out, kBanner + substitute(test.out));
    // This holds for the errors as well. Even where -O is given, with -t or with --json, the
    // refused command line is reported on standard output under the banner, as the options never
    // take effect.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, test.exitStatus);
    // With joins the case's files with the two that were there from the start, and their contents
    // are compared as well. A stray output file, a missing one or a changed image each fails the
    // case.
    EXPECT_EQ(Written(), Stored(With(test.files, {{"-two.d88", image}, {"plain", {}}})));
}

// The range cases lie just outside the limits: 64 and -1 for disks 0 to 63, 0 and 257 for jobs 1
// to 256. The -1 also shows that -d takes the next argument as its value even if it begins with
// '-'. In -ld1 the letters are read in turn: l lists, then d takes the remaining 1 as its value.
// The extension .TEXT breaks two rules, and the dot is reported rather than the length. After
// "--", a -l behind the image is an extension, so no file matches and the status is 1.
INSTANTIATE_TEST_SUITE_P(
    Options, TevigrabOptions,
    testing::Values(
        OptionCase{"list only", {"-l", "--", "IMG"}, "\n" + kFirstListing + kComplete, 0, {}},
        OptionCase{"list only with an extension",
                   {"--list", "--", "IMG", "txt"},
                   "\n002 MYFILE.TXT   00000100-000006DC (1500)\n" + kComplete,
                   0,
                   {}},
        OptionCase{"second disk",
                   {"-d", "1", "--", "IMG"},
                   "\n" + kSecondListing + kComplete,
                   0,
                   {{"SECOND.DAT", kSecondDisk[0].contents}}},
        OptionCase{"second disk, value glued on",
                   {"-d1", "-l", "--", "IMG"},
                   "\n" + kSecondListing + kComplete,
                   0,
                   {}},
        OptionCase{"second disk, long form with equals",
                   {"--disk=1", "--list", "--", "IMG"},
                   "\n" + kSecondListing + kComplete,
                   0,
                   {}},
        OptionCase{"first disk named",
                   {"--disk", "0", "-l", "--", "IMG"},
                   "\n" + kFirstListing + kComplete,
                   0,
                   {}},
        OptionCase{"no such disk",
                   {"-d", "2", "--", "IMG"},
                   "\nerror: IMG holds 2 disks (0 and 1)\n",
                   2,
                   {}},
        OptionCase{"output folder",
                   {"-C", "out", "--", "IMG"},
                   "\n" + kFirstListing + kComplete,
                   0,
                   FirstDiskFiles("out/")},
        OptionCase{"output folder, long form, second disk",
                   {"--directory=out", "--disk", "1", "--", "IMG", "DAT"},
                   "\n" + kSecondListing + kComplete,
                   0,
                   {{"out/SECOND.DAT", kSecondDisk[0].contents}}},
        OptionCase{"output folder not made for an image that cannot be opened",
                   {"-C", "nowhere", "--", "no-image.d88"},
                   "error: Can't open no-image.d88: " + Reason(ENOENT, "File not found.") + "\n",
                   2,
                   {}},
        OptionCase{"output folder that is a file",
                   {"--directory", "plain", "--", "IMG"},
                   "\nerror: Can't open directory plain: " +
                       Reason(ENOTDIR, "Directory name invalid.") + "\n",
                   2,
                   {}},
        OptionCase{"output folder made with the folders on its way",
                   {"-C", "new/deeper", "--", "IMG", "BIN"},
                   "\n" + kBinListing + kComplete,
                   0,
                   {{"new/deeper/DATA.BIN", kFiles[0].contents},
                    {"new/deeper/PROG.bin", kFiles[3].contents},
                    {"new/deeper/EMPTY.BIN", {}}}},
        OptionCase{"image after the options without --",
                   {"-l", "-d", "1", "./-two.d88"},
                   "\n" + kSecondListing + kComplete,
                   0,
                   {}},
        OptionCase{"short options bundled",
                   {"-ld1", "--", "IMG"},
                   "\n" + kSecondListing + kComplete,
                   0,
                   {}},
        OptionCase{"disks of the image", {"--disks", "--", "IMG"}, "\n" + kBothDisks, 0, {}},
        OptionCase{"unknown option",
                   {"-z", "--", "IMG"},
                   "error: unknown option -z\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"unknown letter among short options",
                   {"-lz", "--", "IMG"},
                   "error: unknown option -z in -lz\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"unknown letter before more letters",
                   {"-lfoo", "--", "IMG"},
                   "error: unknown option -f in -lfoo\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"long option without a name",
                   {"--=x", "--", "IMG"},
                   "error: unknown option --=x\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"unknown long option",
                   {"--lists", "IMG"},
                   "error: unknown option --lists\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"long option cut short",
                   {"--li", "--", "IMG"},
                   "error: unknown option --li\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"image path beginning with - without --",
                   {"IMG"},
                   "error: unknown option -w in -two.d88\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"value on an option that takes none",
                   {"--list=yes", "--", "IMG"},
                   "error: option --list takes no value\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"disk without its number",
                   {"-l", "-d"},
                   "error: option -d needs a disk number\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"long disk option without its number",
                   {"--disk="},
                   "error: option --disk needs a disk number\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"folder without its name",
                   {"-l", "-C"},
                   "error: option -C needs a directory name\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{
            "option after the image", {"./IMG", "-l"}, "\n" + kFirstListing + kComplete, 0, {}},
        OptionCase{"option and its value after the extension",
                   {"./IMG", "BIN", "-C", "out"},
                   "\n" + kBinListing + kComplete,
                   0,
                   {{"out/DATA.BIN", kFiles[0].contents},
                    {"out/PROG.bin", kFiles[3].contents},
                    {"out/EMPTY.BIN", {}}}},
        OptionCase{
            "disks asked for after the image", {"./IMG", "--disks"}, "\n" + kBothDisks, 0, {}},
        OptionCase{"unknown option after the image",
                   {"./IMG", "-z"},
                   "error: unknown option -z\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"option after -- and the image is the extension",
                   {"--", "IMG", "-l"},
                   "\nwarning: no file matches the extension -l\n" + kComplete,
                   1,
                   {}},
        OptionCase{"option after -- and the image is the extension, its value ignored",
                   {"--", "IMG", "-C", "out"},
                   "\nwarning: no file matches the extension -C\n" + kComplete,
                   1,
                   {}},
        OptionCase{"second image without -x",
                   {"./IMG", "./IMG"},
                   "error: ./-two.d88: an extension has at most three characters; several images "
                   "are extracted with -x\n" +
                       kUsageAfterError,
                   2,
                   {}},
        OptionCase{"extension as an option",
                   {"-le", "txt", "--", "IMG"},
                   "\n" + Line(2, "MYFILE.TXT", 256, 1500) + kComplete,
                   0,
                   {}},
        OptionCase{"extension option longer than any extension",
                   {"--extension=TEXT", "--", "IMG"},
                   "error: TEXT: an extension has at most three characters\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"extension option with its dot",
                   {"-e", ".BIN", "--", "IMG"},
                   "error: .BIN: give the extension without a dot\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"extension option of a dot and more than three characters",
                   {"--extension=.TEXT", "--", "IMG"},
                   "error: .TEXT: give the extension without a dot\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"extension with its dot after the image",
                   {"--", "IMG", ".BIN"},
                   "error: .BIN: give the extension without a dot\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"extension option given twice",
                   {"-e", "BIN", "-e", "TXT", "--", "IMG"},
                   "error: the extension is given twice: BIN and TXT\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"test and files on standard output",
                   {"-t", "-O", "--", "IMG"},
                   "error: -t and -O cannot go together: -t writes nothing\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"test and the list of disks",
                   {"-t", "--disks", "--", "IMG"},
                   "error: -t and --disks cannot go together: -t checks the volumes, --disks "
                   "lists the disks\n" +
                       kUsageAfterError,
                   2,
                   {}},
        OptionCase{"no jobs",
                   {"-x", "--jobs", "0", "--", "IMG"},
                   "error: the number of jobs must be 1 to 256: 0\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"more jobs than the most",
                   {"-x", "--jobs=257", "--", "IMG"},
                   "error: the number of jobs must be 1 to 256: 257\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"jobs not a number",
                   {"-x", "--jobs", "all", "--", "IMG"},
                   "error: the number of jobs must be 1 to 256: all\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"jobs without their number",
                   {"-x", "./IMG", "--jobs"},
                   "error: option --jobs needs a number of jobs\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"extension given twice",
                   {"-e", "BIN", "--", "IMG", "TXT"},
                   "error: the extension is given twice: BIN and TXT\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"files and catalogue both on standard output",
                   {"-O", "--json", "--", "IMG"},
                   "error: -O and --json cannot go together: both write to the standard output\n" +
                       kUsageAfterError,
                   2,
                   {}},
        OptionCase{"empty folder name",
                   {"-C", "", "--", "IMG"},
                   "error: option -C needs a directory name\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"disk number past the last",
                   {"-d", "64", "--", "IMG"},
                   "error: the disk number must be 0 to 63: 64\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"negative disk number",
                   {"-d", "-1", "--", "IMG"},
                   "error: the disk number must be 0 to 63: -1\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"disk number not whole",
                   {"-d", "1.0", "--", "IMG"},
                   "error: the disk number must be 0 to 63: 1.0\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"disk number not a number",
                   {"-dx", "--", "IMG"},
                   "error: the disk number must be 0 to 63: x\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"disk number quoted as given",
                   {"--disk=ディスク", "--", "IMG"},
                   "error: the disk number must be 0 to 63: ディスク\n" + kUsageAfterError,
                   2,
                   {}},
        OptionCase{"options without an image",
                   {"-l", "-d", "1"},
                   "error: no image given\n" + kUsageAfterError,
                   2,
                   {}}),
    test_support::ByWhat());

}  // namespace
