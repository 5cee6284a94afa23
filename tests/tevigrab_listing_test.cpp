// TEVIGRAB end to end, names and listing: the listing lines, the names files are written
// under on each system, Shift_JIS names, the selection by extension, and --disks.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabListing = TevigrabTest;

// The base case the other tests vary. Each end offset is exclusive and equals the next file's
// start: 256 bytes from 0 end at 100h, 1500 more at 6DCh. PROG.bin takes 70000 bytes, so its size
// and end offset pass 16 bits, and the empty file starts and ends at 1184Fh.
TEST_F(TevigrabListing, ListsAndWritesEveryFile) {
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles));
    EXPECT_EQ(result.out, kBanner + "\n" +
                              "001 DATA.BIN     00000000-00000100 (256)\n"
                              "002 MYFILE.TXT   00000100-000006DC (1500)\n"
                              "003 README.      000006DC-000006DF (3)\n"
                              "004 PROG.bin     000006DF-0001184F (70000)\n"
                              "005 EMPTY.BIN    0001184F-0001184F (0)\n" +
                              kComplete);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    // The listing shows README. with its final dot, but Windows drops a trailing dot from a file's
    // name. The expected names therefore go through Stored before they are compared with what is
    // in the folder.
    const FileMap expected = Stored(FileMap{{"DATA.BIN", kFiles[0].contents},
                                            {"MYFILE.TXT", kFiles[1].contents},
                                            {"README.", kFiles[2].contents},
                                            {"PROG.bin", kFiles[3].contents},
                                            {"EMPTY.BIN", {}}});
    // The whole map is compared, so a missing file, an extra one or a wrong byte each fail the
    // test, and EMPTY.BIN must exist although it holds nothing.
    EXPECT_EQ(Written(), expected);
}

TEST_F(TevigrabListing, ExtensionSelectsWithoutCaseAndKeepsNumbersAndOffsets) {
    // The first argument after the image is an extension, given here in lower case, and takes both
    // BIN and bin. The second adds no row, no warning and no change of the exit status.
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"bin", "ignored"});
    EXPECT_EQ(result.out, kBanner + "\n" +
                              "001 DATA.BIN     00000000-00000100 (256)\n"
                              "004 PROG.bin     000006DF-0001184F (70000)\n"
                              "005 EMPTY.BIN    0001184F-0001184F (0)\n" +
                              kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    // MYFILE.TXT and README. are left out of the map, so the test also fails if the selection
    // narrows only the listing and still writes them.
    const FileMap expected = Stored(FileMap{
        {"DATA.BIN", kFiles[0].contents}, {"PROG.bin", kFiles[3].contents}, {"EMPTY.BIN", {}}});
    EXPECT_EQ(Written(), expected);
}

// An empty directory counts as success, with status 0 and no warning. That differs from a
// selection that takes nothing from a filled directory, which ends with 1 in the Selections cases
// below.
TEST_F(TevigrabListing, ImmediateEndMarkerWritesNothing) {
    const auto result = RunOn(tevidos_writer::VolumeDisk({}));
    EXPECT_EQ(result.out, kBanner + "\n" + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(Written().empty());
}

TEST_F(TevigrabListing, LaterFileOfTheSameNameOverwritesTheEarlier) {
    // The second file is the shorter one on purpose: 4 bytes over 10. If the earlier file were
    // opened without being cut to zero length, 6 of its bytes would remain and the comparison
    // would fail.
    const auto result = RunOn(tevidos_writer::VolumeDisk(
        {{"SAME", "DAT", Pattern(10, 1)}, {"SAME", "DAT", Pattern(4, 9)}}));
    EXPECT_EQ(result.exitStatus, 0);
    const FileMap expected = Stored(FileMap{{"SAME.DAT", Pattern(4, 9)}});
    EXPECT_EQ(Written(), expected);
}

TEST_F(TevigrabListing, HostileNamesStayInTheCurrentDirectory) {
    // The separators '/' and '\\' and the colon become '_' on every system, as there is one
    // expectation for all. The dots of "../x" may stay, since ".._x." is a plain file name once
    // the slash is gone. An empty extension still leaves the dot at the end.
    const auto result = RunOn(tevidos_writer::VolumeDisk(
        {{"../x", "", Pattern(5, 1)}, {"/etc", "", Pattern(6, 2)}, {"C:\\x", "", Pattern(7, 3)}}));
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, ".._x.", 0, 5) + Line(2, "_etc.", 5, 6) +
                              Line(3, "C__x.", 11, 7) + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    const FileMap expected = Stored(
        FileMap{{".._x.", Pattern(5, 1)}, {"_etc.", Pattern(6, 2)}, {"C__x.", Pattern(7, 3)}});
    EXPECT_EQ(Written(), expected);  // and nothing beside the work folder
}

// A record named "." (a blank name and extension) or ".." (a dot in either) would name the
// folder itself or the one above: such a file gets a name of '_' for each dot on every
// system, with a warning, alone and with -x.
TEST_F(TevigrabListing, NamesOfDotsOnlyGetAFileName) {
    const Disk disk = tevidos_writer::VolumeDisk(
        {{"", "", Pattern(5, 1)}, {"", ".", Pattern(6, 2)}, {"A", "B", Pattern(7, 3)}});
    const std::string listing =
        Line(1, "_", 0, 5) +
        "warning: the name . is a folder's on every system: the file is named _\n" +
        Line(2, "__", 5, 6) +
        "warning: the name .. is a folder's on every system: the file is named __\n" +
        Line(3, "A.B", 11, 7);
    const FileMap files = {{"_", Pattern(5, 1)}, {"__", Pattern(6, 2)}, {"A.B", Pattern(7, 3)}};
    const auto alone = RunOn(disk);
    EXPECT_EQ(alone.out, kBanner + "\n" + listing + kComplete);
    EXPECT_EQ(alone.exitStatus, 0);
    EXPECT_EQ(Written(), files);

    fs::remove_all(workDir);
    fs::create_directory(workDir);
    const auto each = Run({"-x", imagePath.string()});
    EXPECT_NE(each.out.find(listing + kComplete), std::string::npos) << each.out;
    EXPECT_EQ(each.exitStatus, 0);
    EXPECT_EQ(Written(), (FileMap{{"image/_", Pattern(5, 1)},
                                  {"image/__", Pattern(6, 2)},
                                  {"image/A.B", Pattern(7, 3)}}));
}

TEST_F(TevigrabListing, NamesWindowsRefusesAreChangedOnlyThere) {
    // The names cover separate rules: characters Windows forbids, device names in either case and
    // with an extension, and the console names ending in '$'. CONSOLE only begins like a device
    // and must stay as it is. The byte 7Fh is a control byte and turns into '_' on both systems,
    // while the '<' beside it does so only on Windows.
    const auto result = RunOn(tevidos_writer::VolumeDisk({{"A<B>C|D", "?*\"", Pattern(1, 1)},
                                                          {"CON", "", Pattern(2, 2)},
                                                          {"nul", "txt", Pattern(3, 3)},
                                                          {"T<\x7F", "X", Pattern(4, 4)},
                                                          {"CONSOLE", "", Pattern(5, 5)},
                                                          {"CONOUT$", "", Pattern(6, 6)},
                                                          {"conin$", "TXT", Pattern(7, 7)}}));
    const bool windows = test_support::TargetIsWindows();
    // Both lists keep the order of the directory above, because the loop below derives number,
    // offset and contents from the index alone. A name added to the disk needs an entry in each
    // list and a Pattern whose size and second argument are its position counted from 1.
    const std::vector<std::string> names =
        windows ? std::vector<std::string>{"A_B_C_D.___", "_CON.",     "_nul.txt",   "T__.X",
                                           "CONSOLE.",    "_CONOUT$.", "_conin$.TXT"}
                : std::vector<std::string>{"A<B>C|D.?*\"", "CON.",     "nul.txt",   "T<_.X",
                                           "CONSOLE.",     "CONOUT$.", "conin$.TXT"};
    std::string expected = kBanner + "\n";
    FileMap files;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // File i, counted from 0, holds i + 1 bytes, so it starts at 1 + 2 + ... + i = i * (i + 1)
        // / 2. For i = 3 that is offset 6 and size 4.
        expected += Line(static_cast<int>(i) + 1, names[i], i * (i + 1) / 2, i + 1);
        files[names[i]] = Pattern(i + 1, static_cast<std::uint8_t>(i + 1));
    }
    EXPECT_EQ(result.out, expected + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(files));
}

// A name that would switch the terminal to reverse video, and one that would ring it.
TEST_F(TevigrabListing, ControlBytesInNamesNeverReachTheTerminal) {
    test_support::WriteBytes(imagePath, d88_writer::ImageBytes({tevidos_writer::VolumeDisk(
                                            {{"\x1B[7mX", "\x07", Pattern(5, 1)}})}));
    // Names take another path with -j, where they are decoded, so the replacement of control bytes
    // is checked with and without it.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j"}}) {
        // A new folder for each round, so that files left by the first run can't satisfy the check
        // of the second. The image lies outside it, and Files() must hold just the extracted file.
        test_support::TempDir other;
        std::vector<std::string> arguments = options;
        arguments.push_back(imagePath.string());
        const auto result =
            test_support::Run(test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT),
                              arguments, other.Path());
        // Only the bytes 1Bh and 07h are replaced. The rest of the sequence, "[7m", is printable
        // text and harmless without its escape byte, so it stays in the name.
        EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "_[7mX._", 0, 5) + kComplete);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(other.Files(), (FileMap{{"_[7mX._", Pattern(5, 1)}}));
    }
}

// Names as Japanese disks hold them: half-width katakana, double-byte characters whose
// second byte is 5Ch, bytes that are no character.
const std::vector<File> kShiftJisFiles = {
    {"\xB1\xB2\xB3", "TXT", Pattern(10, 1)},      // ｱｲｳ
    {"\x83\x5C\x95\x5C", "DAT", Pattern(20, 2)},  // ソ表
    {"A\x80\x85\x40", "\x83", Pattern(30, 3)},    // 80h, 8540h: no characters; a lone lead byte
    {"\xB6/", "\xC3\xB7\xBD", Pattern(40, 4)},    // ｶ, a separator; the extension ﾃｷｽ
};

TEST_F(TevigrabListing, ShiftJisNamesAreDecodedListedInColumnsAndWrittenAsUnicode) {
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kShiftJisFiles)}));
    // In the third name 80h and 85h each become '_', but 40h is kept as '@': an invalid pair costs
    // only its first byte. The lone lead byte in the extension becomes '_' as well. The 5Ch inside
    // the two characters of the second name must not be taken for a backslash.
    const auto result = Run({"--sjis", imagePath.string()});
    // Padded by the names' bytes on the disk: a katakana takes one column, a double-byte
    // character two.
    EXPECT_EQ(result.out, kBanner + "\n" +
                              "001 ｱｲｳ.TXT      00000000-0000000A (10)\n"
                              "002 ソ表.DAT     0000000A-0000001E (20)\n"
                              "003 A__@._       0000001E-0000003C (30)\n"
                              "004 ｶ_.ﾃｷｽ       0000003C-00000064 (40)\n" +
                              kComplete);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    // Under wine, too: Windows' Unicode names are UTF-8 on the Linux side.
    EXPECT_EQ(Written(), (FileMap{{"ｱｲｳ.TXT", Pattern(10, 1)},
                                  {"ソ表.DAT", Pattern(20, 2)},
                                  {"A__@._", Pattern(30, 3)},
                                  {"ｶ_.ﾃｷｽ", Pattern(40, 4)}}));

    // The extension is compared as it is listed.
    const auto filtered = Run({"-lj", imagePath.string(), "ﾃｷｽ"});
    // The argument is UTF-8 while the disk holds C3h B7h BDh, so a match proves that the
    // comparison follows the decoding. The row keeps number 004 and offset 3Ch although the three
    // rows before it are gone.
    EXPECT_EQ(filtered.out,
              kBanner + "\n" + "004 ｶ_.ﾃｷｽ       0000003C-00000064 (40)\n" + kComplete);
    EXPECT_EQ(filtered.exitStatus, 0);
}

TEST_F(TevigrabListing, ShiftJisNamesWithoutTheOptionAreTheStoredBytes) {
    const auto result = RunOn(tevidos_writer::VolumeDisk(kShiftJisFiles));
    // A second byte 5Ch is part of its character where names are bytes, and stays; Windows
    // reads the bytes in its code page, where it may be a backslash.
    const std::string table =
        test_support::TargetIsWindows() ? "\x83_\x95_.DAT" : "\x83\x5C\x95\x5C.DAT";
    // Without decoding, 80h, 85h and 83h pass through unchanged, unlike the '_' they become with
    // --sjis. The '/' in the fourth name is replaced either way.
    const std::vector<std::string> names = {"\xB1\xB2\xB3.TXT", table, "A\x80\x85@.\x83",
                                            "\xB6_.\xC3\xB7\xBD"};
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, names[0], 0, 10) + Line(2, names[1], 10, 20) +
                              Line(3, names[2], 30, 30) + Line(4, names[3], 60, 40) + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    // The skip stands after the checks of the listing and the exit status, so those still run on
    // Windows. Only the comparison of the files' names is left out there.
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the names are text in the ANSI code page wine was started with";
    }
    EXPECT_EQ(Written(), (FileMap{{names[0], Pattern(10, 1)},
                                  {names[1], Pattern(20, 2)},
                                  {names[2], Pattern(30, 3)},
                                  {names[3], Pattern(40, 4)}}));
}

TEST_F(TevigrabListing, NameOfDotsOnlyNeverNamesAFolder) {
    // The stored name is two dots, and the dot before the empty extension makes it three. It
    // therefore never equals "..", the parent folder, and elsewhere than on Windows "..." is an
    // ordinary file name.
    const auto result = RunOn(tevidos_writer::VolumeDisk({{"..", "", Pattern(8, 4)}}));
    if (test_support::TargetIsWindows()) {
        // Windows reads "..." as the current folder, which cannot be written as a file.
        EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "...", 0, 8) +
                                  "error: Can't create ...: a folder of that name exists\n" +
                                  kComplete);
        // One file that can't be created gives status 1, but the run goes on to its closing line.
        // The error follows the file's own row on standard output.
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(Written().empty());
    } else {
        EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "...", 0, 8) + kComplete);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(Written(), (FileMap{{"...", Pattern(8, 4)}}));
    }
}

TEST_F(TevigrabListing, DirectoryWithoutEndMarkerEndsAfterTheLastRecordThatFits) {
    std::vector<Bytes> records(318, Record("F", "", 2));
    records[317] = Record("LAST", "", 2);
    const auto result =
        RunOn(tevidos_writer::VolumeDisk(tevidos_writer::SystemArea(records), Pattern(318 * 2)));
    std::string expected = kBanner + "\n";
    for (int i = 0; i < 317; ++i) {
        expected += Line(i + 1, "F.", 2u * static_cast<unsigned>(i), 2);
        if (i == 0) expected += "warning: F.: file 317 of the same name replaces it\n";
    }
    expected += Line(318, "LAST.", 634, 2) + kComplete;
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exitStatus, 0);
    const Bytes data = Pattern(318 * 2);
    EXPECT_EQ(Written()[Stored("LAST.")], Bytes(data.end() - 2, data.end()));
}

TEST_F(TevigrabListing, SampleImageExtracts) {
    // The sizes 132, 37 and 256 are fixed here, while the contents are read from the source
    // folder. A changed source file needs a new image and new numbers in these rows; the offsets
    // are running sums, 132 + 37 = 169.
    const auto result = Run({SAMPLE_IMAGE});
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "README.TXT", 0, 132) +
                              Line(2, "HELLO.BAS", 132, 37) + Line(3, "CHARS.BIN", 169, 256) +
                              kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    FileMap made;
    for (const char* name : {"README.TXT", "HELLO.BAS", "CHARS.BIN"}) {
        made[name] = test_support::ReadBytes(fs::path(SAMPLE_SOURCE) / name);
    }
    EXPECT_EQ(Written(), made);
}

// Disks of every kind: each read afresh, so that no disk shows what the one before it held.
TEST_F(TevigrabListing, DisksListsEachDiskOfTheImage) {
    Disk noSystem = WithoutTrack(tevidos_writer::VolumeDisk(kSecondDisk), 0);
    noSystem.name = "NO SYSTEM";
    noSystem.mediaType = 0x00;
    noSystem.writeProtect = 0x10;
    Disk odd = d88_writer::FormattedDisk(2);
    odd.name = "\x1B[7mODD";
    odd.mediaType = 0x30;
    // The single-sided media, and a byte no media has.
    Disk singleSided = d88_writer::FormattedDisk(2);
    singleSided.name = "SINGLE";
    singleSided.mediaType = 0x40;
    Disk unknown = d88_writer::FormattedDisk(2);
    unknown.name = "UNKNOWN";
    unknown.mediaType = 0x50;
    Disk katakana = tevidos_writer::VolumeDisk(kSecondDisk);
    katakana.name = "\xB9\xDE\xB0\xD1 2";  // ｹﾞｰﾑ 2
    katakana.mediaType = 0x10;
    katakana.writeProtect = 0xFF;
    test_support::WriteBytes(
        imagePath, d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles), noSystem, odd,
                                           singleSided, unknown, katakana}));
    const std::string firstRows = kDiskHeader +
                                  "   0 TEVI-DOS         2HD   no        yes      1338289\n"
                                  "   1 NO SYSTEM        2D    yes       no\n"
                                  "   2 _[7mODD          1D    no        no\n"
                                  "   3 SINGLE           1DD   no        no\n"
                                  "   4 UNKNOWN          50h   no        no\n";

    const auto stored = Run({"--disks", imagePath.string()});
    EXPECT_EQ(stored.out,
              kBanner + "\n" + firstRows +
                  "   5 \xB9\xDE\xB0\xD1 2           2DD   yes       yes      1409748\n");
    EXPECT_EQ(stored.err, "");
    EXPECT_EQ(stored.exitStatus, 0);
    const auto decoded = Run({"--disks", "-j", imagePath.string()});
    EXPECT_EQ(decoded.out, kBanner + "\n" + firstRows +
                               "   5 ｹﾞｰﾑ 2           2DD   yes       yes      1409748\n");
    EXPECT_EQ(decoded.exitStatus, 0);
    EXPECT_TRUE(Written().empty());
}

// With several images, each list of disks is headed by its image's path.
// Images given and images found in a folder alike: each list headed by its image's path,
// and with -x the summary after them.
TEST_F(TevigrabListing, DisksOfSeveralImagesAreHeadedByTheirPaths) {
    fs::create_directory(top / "coll");
    for (const fs::path& folder : {top.Path(), top / "coll"}) {
        test_support::WriteBytes(folder / "one.d88",
                                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
        test_support::WriteBytes(folder / "two.d88",
                                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles),
                                                         d88_writer::FormattedDisk(2)}));
    }
    const auto lists = [](const std::string& one, const std::string& two) {
        return kBanner + "\n" + one + "\n" + kDiskHeader +
               "   0 TEVI-DOS         2HD   no        yes      1338289\n"
               "\n" +
               two + "\n" + kDiskHeader +
               "   0 TEVI-DOS         2HD   no        yes      1338289\n"
               "   1                  2HD   no        no\n";
    };
    const std::string summary = "\n2 images, 3 disks, 2 volumes, 0 errors\n";
    const auto given = Run({"--disks", "-x", "../one.d88", "../two.d88"});
    EXPECT_EQ(given.out, lists("../one.d88", "../two.d88") + summary);
    EXPECT_EQ(given.exitStatus, 0);
    const auto found = Run({"--disks", "-x", "../coll"});
    const std::string coll = test_support::TargetIsWindows() ? "../coll\\" : "../coll/";
    EXPECT_EQ(found.out, lists(coll + "one.d88", coll + "two.d88") + summary);
    EXPECT_EQ(found.exitStatus, 0);
}

TEST_F(TevigrabListing, DisksOfAnImageWithoutDisksOrWithoutImage) {
    test_support::WriteBytes(imagePath, Bytes(687, 0));  // less than one disk header
    const auto none = Run({"--disks", imagePath.string()});
    EXPECT_EQ(none.out, kBanner + "\nerror: " + imagePath.string() +
                            ": not a D88 image: shorter than a disk header\n");
    EXPECT_EQ(none.err, "");
    EXPECT_EQ(none.exitStatus, 2);
    const std::string missing = (top / "missing.d88").string();
    const auto failed = Run({"--disks", missing});
    EXPECT_EQ(failed.out, kBanner + "error: Can't open " + missing + ": " +
                              Reason(ENOENT, "File not found.") + "\n");
    EXPECT_EQ(failed.exitStatus, 2);
}

// Files picked by name and by extension, on kFiles, listed only: numbers and offsets stay
// those of the whole directory, and what was asked for that took nothing is said.
struct SelectionCase {
    // Names the case in the test's name through ByWhat and in failure messages through PrintTo, so
    // it should be unique among the cases.
    const char* what;
    std::vector<std::string> arguments;  // after the image
    std::string out;                     // after the banner
    int exitStatus;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SelectionCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SelectionCase& testCase, std::ostream* os) { *os << testCase.what; }

class Selections : public TevigrabTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(Selections, ListWhatWasAskedForAndSayWhatTookNothing) {
    std::vector<std::string> arguments = GetParam().arguments;
    // Put in front of the case's own arguments, so that it can't land between an option such as -m
    // and its value.
    arguments.insert(arguments.begin(), "-l");
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), arguments);
    EXPECT_EQ(result.out, kBanner + GetParam().out);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
}

// The rows the cases are put together from, with the offsets of the full directory: 256 + 1500 =
// 1756, + 3 = 1759, + 70000 = 71759. A change to kFiles has to be carried over here.
const std::string kData = Line(1, "DATA.BIN", 0, 256);
const std::string kMyFile = Line(2, "MYFILE.TXT", 256, 1500);
const std::string kReadme = Line(3, "README.", 1756, 3);
const std::string kProg = Line(4, "PROG.bin", 1759, 70000);
const std::string kEmpty = Line(5, "EMPTY.BIN", 71759, 0);

// Rows come in the order of the directory, not of the patterns: README. is asked for before
// DATA.BIN but listed after it. "[D-M]*" takes D, M and E, and leaves out R and P. Several
// patterns add up, while a pattern and an extension must both hold: "*A*" also fits README., but
// BIN leaves only DATA.BIN. One pattern without a match is enough for status 1, even when another
// took a file.
INSTANTIATE_TEST_SUITE_P(
    Cases, Selections,
    testing::Values(
        SelectionCase{"name", {"-m", "DATA.BIN"}, "\n" + kData + kComplete, 0},
        SelectionCase{"name in other case", {"--match", "data.bin"}, "\n" + kData + kComplete, 0},
        SelectionCase{"star", {"-m", "*.BIN"}, "\n" + kData + kProg + kEmpty + kComplete, 0},
        SelectionCase{"question marks", {"-m", "PROG.???"}, "\n" + kProg + kComplete, 0},
        SelectionCase{"range", {"-m", "[D-M]*"}, "\n" + kData + kMyFile + kEmpty + kComplete, 0},
        SelectionCase{"several patterns",
                      {"-m", "README.", "-m", "DATA.BIN"},
                      "\n" + kData + kReadme + kComplete,
                      0},
        SelectionCase{
            "pattern and extension both", {"-m", "*A*", "BIN"}, "\n" + kData + kComplete, 0},
        SelectionCase{"extension that takes nothing",
                      {"BAS"},
                      "\nwarning: no file matches the extension BAS\n" + kComplete,
                      1},
        SelectionCase{"pattern that takes nothing",
                      {"-m", "*.BAS"},
                      "\nwarning: no file matches *.BAS\n" + kComplete,
                      1},
        SelectionCase{"one of two patterns takes nothing",
                      {"-m", "DATA.BIN", "-m", "NOPE"},
                      "\n" + kData + "warning: no file matches NOPE\n" + kComplete,
                      1},
        SelectionCase{"pattern that takes nothing of the extension",
                      {"-m", "README.", "-e", "BIN"},
                      "\nwarning: no file matches README. with the extension BIN\n" + kComplete,
                      1}),
    test_support::ByWhat());

// The extension is compared as it is listed, after the rules of names: a stored '/' or
// control byte is listed '_' and taken by -e _, not by what the disk holds.
TEST_F(TevigrabListing, ExtensionIsComparedAsListed) {
    test_support::WriteBytes(
        imagePath,
        d88_writer::ImageBytes({tevidos_writer::VolumeDisk(
            {{"X", "/", Pattern(5, 1)}, {"Y", "\x1B", Pattern(6, 2)}, {"Z", "_", {}}})}));
    // All three files are listed with the extension '_', though only Z has that byte on the disk.
    // The second run asks for the stored '/' and gets the warning and status 1.
    const auto listed = Run({"-l", "-e", "_", imagePath.string()});
    EXPECT_EQ(listed.out, kBanner + "\n" + Line(1, "X._", 0, 5) + Line(2, "Y._", 5, 6) +
                              Line(3, "Z._", 11, 0) + kComplete);
    EXPECT_EQ(listed.exitStatus, 0);
    const auto stored = Run({"-l", imagePath.string(), "/"});
    EXPECT_EQ(stored.out,
              kBanner + "\n" + "warning: no file matches the extension /\n" + kComplete);
    EXPECT_EQ(stored.exitStatus, 1);
}

// With -j a pattern is matched against the decoded name, one character for each katakana.
TEST_F(TevigrabListing, PatternsMatchDecodedNames) {
    // Each katakana is three bytes in UTF-8, so a match by bytes would need nine question marks
    // for this name. Three suffice when characters are counted.
    const auto result = RunOn(tevidos_writer::VolumeDisk(kShiftJisFiles), {"-lj", "-m", "???.TXT"});
    EXPECT_EQ(result.out, kBanner + "\n" + "001 ｱｲｳ.TXT      00000000-0000000A (10)\n" + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
}

// Where names are bytes, a name of Shift_JIS bytes listed as they are gets one note at the
// end on standard error; Windows reads them in its own code page.
TEST_F(TevigrabListing, NamesOfHighBytesGetANoteOfTheOptionThatDecodesThem) {
    const std::string note =
        test_support::TargetIsWindows()
            ? ""
            : "TEVIGRAB: note: some names hold bytes 80h-FFh; if they are Japanese, -j writes "
              "them as Unicode\n";
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kShiftJisFiles)}));
    // All four names hold high bytes, and comparing the whole of standard error shows that the
    // note comes once and not per name. Decoding with -j removes the reason for it, and the ASCII
    // names of kFiles never give one.
    EXPECT_EQ(Run({"-l", imagePath.string()}).err, note);
    EXPECT_EQ(Run({"-lj", imagePath.string()}).err, "");
    EXPECT_EQ(RunOn(tevidos_writer::VolumeDisk(kFiles), {"-l"}).err, "");
}

}  // namespace
