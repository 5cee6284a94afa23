// TEVIGRAB end to end: the built program run on images made by the test image writer,
// its whole output, exit status and every file it wrote compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "d88_writer.h"
#include "posix_acl.h"
#include "process.h"
#include "temp_dir.h"
#include "tevidos_writer.h"

namespace {

namespace fs = std::filesystem;
using d88_writer::Disk;
using test_support::Bytes;
using tevidos_writer::EndMarker;
using tevidos_writer::File;
using tevidos_writer::Pattern;
using tevidos_writer::Record;

const std::string kBanner = "TEVI-DOS File Extractor 070111 Lomvard\n";
const std::string kUsage = "Usage: TEVIGRAB <filename.d88>\n";
const std::string kComplete = "\ncomplete.\n";
constexpr std::size_t kDataAreaSize = 153 * 9 * 1024;
constexpr std::size_t kDataBufferSize = 2048000;

// One listing line as the program prints it.
std::string Line(int number, const std::string& name, std::uint64_t start, std::uint64_t size) {
    char line[96];
    std::snprintf(line, sizeof line, "%03d %-12s %08llX-%08llX (%llu)\n", number, name.c_str(),
                  static_cast<unsigned long long>(start), static_cast<unsigned long long>(start + size),
                  static_cast<unsigned long long>(size));
    return line;
}

// Bytes of a file that the disk could not deliver, as the program writes them.
Bytes WithZeros(Bytes bytes, std::size_t from, std::size_t to) {
    std::fill(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to), 0);
    return bytes;
}

using FileMap = std::map<std::string, Bytes>;

FileMap With(FileMap files, const FileMap& more) {
    files.insert(more.begin(), more.end());
    return files;
}

// The name a listed file has in the folder: Windows drops a trailing dot.
std::string Stored(std::string name) {
    if (test_support::TargetIsWindows()) name.erase(name.find_last_not_of('.') + 1);
    return name;
}

FileMap Stored(const FileMap& files) {
    FileMap stored;
    for (const auto& [name, bytes] : files) stored[Stored(name)] = bytes;
    return stored;
}

// Every test runs the program in a fresh, empty folder "work"; the image lies beside it.
class Tevigrab : public testing::Test {
protected:
    Tevigrab() { fs::create_directory(workDir); }

    test_support::ProcessResult Run(const std::vector<std::string>& arguments,
                                    const test_support::RunOptions& options = {}) {
        return test_support::Run(test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT), arguments,
                                 workDir, options);
    }

    // Writes the image beside the work folder and runs the program on it.
    test_support::ProcessResult RunOn(const Bytes& image, std::vector<std::string> extra = {},
                                      const test_support::RunOptions& options = {}) {
        test_support::WriteBytes(imagePath, image);
        extra.insert(extra.begin(), imagePath.string());
        return Run(extra, options);
    }

    test_support::ProcessResult RunOn(const Disk& disk, std::vector<std::string> extra = {},
                                      const test_support::RunOptions& options = {}) {
        return RunOn(d88_writer::ImageBytes({disk}), std::move(extra), options);
    }

    // The files the run left in the work folder.
    FileMap Written() const {
        FileMap written;
        for (auto& [name, bytes] : top.Files()) {
            if (name != "image.d88") written[fs::path(name).lexically_relative("work").string()] = bytes;
        }
        return written;
    }

    test_support::TempDir top;
    fs::path workDir = top / "work";
    fs::path imagePath = top / "image.d88";
};

TEST_F(Tevigrab, WithoutArgumentsPrintsUsage) {
    const auto result = Run({});
    EXPECT_EQ(result.out, kBanner + kUsage);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(Written().empty());
}

TEST_F(Tevigrab, HelpNamesEveryOptionAndTheStatuses) {
    for (const char* option : {"-h", "--help"}) {
        const auto result = Run({option});
        EXPECT_EQ(
            result.out,
            kBanner + kUsage +
                "  or:   TEVIGRAB [options] [--] <filename.d88> [extension]\n"
                "  An extension given after the image (without the dot) extracts only the files\n"
                "  with that extension, letters compared without regard to case.\n"
                "  -l, --list           list the files without writing them\n"
                "  -d, --disk N         read disk N of the image (0 to 63) instead of disk 0\n"
                "  -C, --directory DIR  write the files into DIR instead of the current directory\n"
                "  -j, --sjis           read the names on the disk as Shift_JIS and write them\n"
                "                       as Unicode\n"
                "      --disks          list the disks of the image instead, one line each: its\n"
                "                       number for --disk, its name, its media (2D, 2DD, 2HD or\n"
                "                       the byte in hex), write-protected yes or no, TEVI-DOS\n"
                "                       volume yes or no\n"
                "  -h, --help           show this help\n"
                "      --version        show the version\n"
                "  --                   end the options (for an image path that begins with -)\n"
                "  Exit status: 0 every file written whole, 1 a file could not be written or is\n"
                "  incomplete or damaged, or the listing could not be written, 2 stopped before\n"
                "  the directory (command line, memory, open, format).\n");
        EXPECT_EQ(result.exitStatus, 0);
    }
}

TEST_F(Tevigrab, VersionIsTheProjectsAndAllTheRunDoes) {
    // Given before an image, it still writes nothing.
    test_support::WriteBytes(imagePath, d88_writer::ImageBytes({tevidos_writer::VolumeDisk(
                                            {{"DATA", "BIN", Pattern(256)}})}));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, {"--version", imagePath.string()}}) {
        const auto result = Run(arguments);
        EXPECT_EQ(result.out, kBanner + "TEVIGRAB " PROJECT_VERSION "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_TRUE(Written().empty());
    }
}

TEST_F(Tevigrab, SlashQuestionMarkIsHelpOnWindowsOnly) {
    const auto help = Run({"--help"});
    const auto result = Run({"/?"});
    if (test_support::TargetIsWindows()) {
        EXPECT_EQ(result.out, help.out);
        EXPECT_EQ(result.exitStatus, 0);
    } else {
        EXPECT_EQ(result.out, kBanner + "error: Can't open /?\n");
        EXPECT_EQ(result.exitStatus, 2);
    }
}

TEST_F(Tevigrab, MissingImageIsNamedAndNoBlankLineFollows) {
    const std::string path = (top / "no such.d88").string();
    const auto result = Run({path});
    EXPECT_EQ(result.out, kBanner + "error: Can't open " + path + "\n");
    EXPECT_EQ(result.exitStatus, 2);
}

struct ForeignCase {
    const char* what;
    Bytes image;
};

void PrintTo(const ForeignCase& testCase, std::ostream* os) { *os << testCase.what; }

class ForeignImage : public Tevigrab, public testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignImage, IsNotTeviDos) {
    const auto result = RunOn(GetParam().image);
    EXPECT_EQ(result.out, kBanner + "\nerror: not TEVI-DOS format\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(Written().empty());
}

Disk WithoutTrack(Disk disk, int track) {
    disk.tracks.erase(track);
    return disk;
}

// The disk with sector r of track marked with the status the controller reported.
Disk WithStatus(Disk disk, int track, int r, std::uint8_t status) {
    d88_writer::SectorOf(disk, track, r).status = status;
    return disk;
}

INSTANTIATE_TEST_SUITE_P(
    Images, ForeignImage,
    testing::Values(
        ForeignCase{"empty file", {}},
        ForeignCase{"shorter than a disk header", Bytes(300, 0x41)},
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

// A volume with the names a user meets: padded, inner spaces, blank extension.
const std::vector<File> kFiles = {
    {"DATA", "BIN", Pattern(256, 1)},
    {"MY FILE", "TXT", Pattern(1500, 2)},
    {"README", "", Pattern(3, 3)},
    {"PROG", "bin", Pattern(70000, 4)},
    {"EMPTY", "BIN", {}},
};

// The listing of kFiles, its names as written, and the files it writes into folder (with
// its slash).
const std::string kFirstListing =
    "001 DATA.BIN     00000000-00000100 (256)\n"
    "002 MYFILE.TXT   00000100-000006DC (1500)\n"
    "003 README.      000006DC-000006DF (3)\n"
    "004 PROG.bin     000006DF-0001184F (70000)\n"
    "005 EMPTY.BIN    0001184F-0001184F (0)\n";

const std::vector<std::string> kFileNames = {"DATA.BIN", "MYFILE.TXT", "README.", "PROG.bin",
                                             "EMPTY.BIN"};

// The lines of kFirstListing whose extension is BIN in any case.
const std::string kBinListing =
    "001 DATA.BIN     00000000-00000100 (256)\n"
    "004 PROG.bin     000006DF-0001184F (70000)\n"
    "005 EMPTY.BIN    0001184F-0001184F (0)\n";

FileMap FirstDiskFiles(const std::string& folder) {
    FileMap files;
    for (std::size_t i = 0; i < kFiles.size(); ++i) {
        files[folder + kFileNames[i]] = kFiles[i].contents;
    }
    return files;
}

TEST_F(Tevigrab, ListsAndWritesEveryFile) {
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
    const FileMap expected = Stored(FileMap{
        {"DATA.BIN", kFiles[0].contents}, {"MYFILE.TXT", kFiles[1].contents},
        {"README.", kFiles[2].contents},  {"PROG.bin", kFiles[3].contents},
        {"EMPTY.BIN", {}}});
    EXPECT_EQ(Written(), expected);
}

TEST_F(Tevigrab, ExtensionSelectsWithoutCaseAndKeepsNumbersAndOffsets) {
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"bin", "ignored"});
    EXPECT_EQ(result.out, kBanner + "\n" +
                              "001 DATA.BIN     00000000-00000100 (256)\n"
                              "004 PROG.bin     000006DF-0001184F (70000)\n"
                              "005 EMPTY.BIN    0001184F-0001184F (0)\n" +
                              kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    const FileMap expected = Stored(FileMap{
        {"DATA.BIN", kFiles[0].contents}, {"PROG.bin", kFiles[3].contents}, {"EMPTY.BIN", {}}});
    EXPECT_EQ(Written(), expected);
}

TEST_F(Tevigrab, ImmediateEndMarkerWritesNothing) {
    const auto result = RunOn(tevidos_writer::VolumeDisk({}));
    EXPECT_EQ(result.out, kBanner + "\n" + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(Written().empty());
}

TEST_F(Tevigrab, LaterFileOfTheSameNameOverwritesTheEarlier) {
    const auto result = RunOn(tevidos_writer::VolumeDisk(
        {{"SAME", "DAT", Pattern(10, 1)}, {"SAME", "DAT", Pattern(4, 9)}}));
    EXPECT_EQ(result.exitStatus, 0);
    const FileMap expected = Stored(FileMap{{"SAME.DAT", Pattern(4, 9)}});
    EXPECT_EQ(Written(), expected);
}

TEST_F(Tevigrab, HostileNamesStayInTheCurrentDirectory) {
    const auto result = RunOn(tevidos_writer::VolumeDisk({{"../x", "", Pattern(5, 1)},
                                                          {"/etc", "", Pattern(6, 2)},
                                                          {"C:\\x", "", Pattern(7, 3)}}));
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, ".._x.", 0, 5) + Line(2, "_etc.", 5, 6) +
                              Line(3, "C__x.", 11, 7) + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    const FileMap expected = Stored(FileMap{{".._x.", Pattern(5, 1)},
                                                   {"_etc.", Pattern(6, 2)},
                                                   {"C__x.", Pattern(7, 3)}});
    EXPECT_EQ(Written(), expected);  // and nothing beside the work folder
}

TEST_F(Tevigrab, NamesWindowsRefusesAreChangedOnlyThere) {
    const auto result = RunOn(tevidos_writer::VolumeDisk({{"A<B>C|D", "?*\"", Pattern(1, 1)},
                                                          {"CON", "", Pattern(2, 2)},
                                                          {"nul", "txt", Pattern(3, 3)},
                                                          {"T<\x7F", "X", Pattern(4, 4)},
                                                          {"CONSOLE", "", Pattern(5, 5)}}));
    const bool windows = test_support::TargetIsWindows();
    const std::vector<std::string> names =
        windows ? std::vector<std::string>{"A_B_C_D.___", "_CON.", "_nul.txt", "T__.X", "CONSOLE."}
                : std::vector<std::string>{"A<B>C|D.?*\"", "CON.", "nul.txt", "T<_.X", "CONSOLE."};
    std::string expected = kBanner + "\n";
    FileMap files;
    for (std::size_t i = 0; i < names.size(); ++i) {
        expected += Line(static_cast<int>(i) + 1, names[i], i * (i + 1) / 2, i + 1);
        files[names[i]] = Pattern(i + 1, static_cast<std::uint8_t>(i + 1));
    }
    EXPECT_EQ(result.out, expected + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(files));
}

// A name that would switch the terminal to reverse video, and one that would ring it.
TEST_F(Tevigrab, ControlBytesInNamesNeverReachTheTerminal) {
    test_support::WriteBytes(imagePath, d88_writer::ImageBytes({tevidos_writer::VolumeDisk(
                                            {{"\x1B[7mX", "\x07", Pattern(5, 1)}})}));
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j"}}) {
        test_support::TempDir other;
        std::vector<std::string> arguments = options;
        arguments.push_back(imagePath.string());
        const auto result =
            test_support::Run(test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT),
                              arguments, other.Path());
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

TEST_F(Tevigrab, ShiftJisNamesAreDecodedListedInColumnsAndWrittenAsUnicode) {
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kShiftJisFiles)}));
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
    EXPECT_EQ(filtered.out,
              kBanner + "\n" + "004 ｶ_.ﾃｷｽ       0000003C-00000064 (40)\n" + kComplete);
    EXPECT_EQ(filtered.exitStatus, 0);
}

TEST_F(Tevigrab, ShiftJisNamesWithoutTheOptionAreTheStoredBytes) {
    const auto result = RunOn(tevidos_writer::VolumeDisk(kShiftJisFiles));
    // The second byte 5Ch is taken for a backslash here.
    const std::vector<std::string> names = {"\xB1\xB2\xB3.TXT", "\x83_\x95_.DAT", "A\x80\x85@.\x83",
                                            "\xB6_.\xC3\xB7\xBD"};
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, names[0], 0, 10) + Line(2, names[1], 10, 20) +
                              Line(3, names[2], 30, 30) + Line(4, names[3], 60, 40) + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the names are text in the ANSI code page wine was started with";
    }
    EXPECT_EQ(Written(), (FileMap{{names[0], Pattern(10, 1)},
                                  {names[1], Pattern(20, 2)},
                                  {names[2], Pattern(30, 3)},
                                  {names[3], Pattern(40, 4)}}));
}

TEST_F(Tevigrab, ImagePathWithAnyCharactersOpensAndIsShownAsGiven) {
    const fs::path unicode = top / "ディスク №1 ä.d88";
    test_support::WriteBytes(unicode, d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    const auto listed = Run({unicode.string(), "TXT"});
    EXPECT_EQ(listed.out, kBanner + "\n" + "002 MYFILE.TXT   00000100-000006DC (1500)\n" + kComplete);
    EXPECT_EQ(listed.exitStatus, 0);

    const std::string missing = (top / "無い ディスク.d88").string();
    const auto failed = Run({missing});
    EXPECT_EQ(failed.out, kBanner + "error: Can't open " + missing + "\n");
    EXPECT_EQ(failed.exitStatus, 2);
}

TEST_F(Tevigrab, NameOfDotsOnlyNeverNamesAFolder) {
    const auto result = RunOn(tevidos_writer::VolumeDisk({{"..", "", Pattern(8, 4)}}));
    if (test_support::TargetIsWindows()) {
        // Windows reads "..." as the current folder, which cannot be written as a file.
        EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "...", 0, 8) + "error: Can't create ...\n" + kComplete);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(Written().empty());
    } else {
        EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "...", 0, 8) + kComplete);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(Written(), (FileMap{{"...", Pattern(8, 4)}}));
    }
}

TEST_F(Tevigrab, DirectoryWithoutEndMarkerEndsAfterTheLastRecordThatFits) {
    std::vector<Bytes> records(318, Record("F", "", 2));
    records[317] = Record("LAST", "", 2);
    const auto result = RunOn(tevidos_writer::VolumeDisk(tevidos_writer::SystemArea(records),
                                                         Pattern(318 * 2)));
    std::string expected = kBanner + "\n";
    for (int i = 0; i < 317; ++i) expected += Line(i + 1, "F.", 2u * static_cast<unsigned>(i), 2);
    expected += Line(318, "LAST.", 634, 2) + kComplete;
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exitStatus, 0);
    const Bytes data = Pattern(318 * 2);
    EXPECT_EQ(Written()[Stored("LAST.")], Bytes(data.end() - 2, data.end()));
}

// Damaged sectors in the DataArea: the file across the damage is written with zeros in
// its place and warned of; the files after it come whole.
TEST_F(Tevigrab, DamagedDataSectorsCostOnlyTheirOwnBytes) {
    const std::vector<File> files = {{"ACROSS", "BIN", Pattern(5000, 1)},
                                     {"AFTER", "BIN", Pattern(20000, 2)}};
    Disk disk = tevidos_writer::VolumeDisk(files);
    auto& track1 = disk.tracks[1];
    track1.erase(track1.begin() + 1);                // DataArea bytes 1024-2047 missing
    d88_writer::SectorOf(disk, 1, 3).data.resize(1000);  // bytes 3048-3071 missing
    const auto result = RunOn(disk);
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "ACROSS.BIN", 0, 5000) +
                              "warning: ACROSS.BIN: 1048 of 5000 bytes could not be read and are "
                              "written as zeros\n" +
                              Line(2, "AFTER.BIN", 5000, 20000) + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    const FileMap expected = Stored(FileMap{
        {"ACROSS.BIN", WithZeros(WithZeros(files[0].contents, 1024, 2048), 3048, 3072)},
        {"AFTER.BIN", files[1].contents}});
    EXPECT_EQ(Written(), expected);
}

TEST_F(Tevigrab, TruncatedImageWarnsOfTheBytesItLacks) {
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

TEST_F(Tevigrab, FilesPastTheDataAreaAreZerosAndCutAtTheBufferEnd) {
    // 1,400,000 bytes on the disk; then 100,000 past the DataArea; then a file that
    // runs past the end of the buffer; then one wholly outside it.
    const std::vector<Bytes> records = {Record("ON", "", 1400000), Record("PAST", "", 100000),
                                        Record("CUT", "", 600000), Record("OUT", "", 0xFFFFFF),
                                        EndMarker()};
    const Bytes onDisk = Pattern(1400000, 5);
    const auto result =
        RunOn(tevidos_writer::VolumeDisk(tevidos_writer::SystemArea(records), onDisk));
    EXPECT_EQ(result.out,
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
    std::copy(onDisk.end(), onDisk.end(), past.begin());
    EXPECT_EQ(written[Stored("PAST.")], past);
    EXPECT_EQ(written[Stored("CUT.")], Bytes(kDataBufferSize - 1500000, 0));
    EXPECT_EQ(written[Stored("OUT.")], Bytes{});
}

TEST_F(Tevigrab, UnreadableSystemSectorEndsTheDirectoryWithAWarning) {
    std::vector<Bytes> records(100, Record("F", "", 1));  // records reach into sector 6
    records.push_back(EndMarker());
    Disk disk = tevidos_writer::VolumeDisk(tevidos_writer::SystemArea(records), Pattern(100));
    auto& track0 = disk.tracks[0];
    track0.erase(track0.begin() + 5);  // sector 6: SystemArea bytes 1024-2047
    const auto result = RunOn(disk);
    std::string expected = kBanner + "\n";
    for (int i = 0; i < 62; ++i) expected += Line(i + 1, "F.", static_cast<unsigned>(i), 1);
    expected += "warning: the directory is incomplete: record 63 could not be read\n" + kComplete;
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Written().size(), 1u);  // 62 records, all named F.
}


// A write that fails part-way (a file size limit): the name keeps what it held, which is
// nothing for a new file, and no other file is left behind.
struct WriteFailureCase {
    const char* what;
    bool olderCopy;            // the folder holds an older PROG.bin
    bool olderBefore = false;  // and an older DATA.BIN, replaced just before it
};

void PrintTo(const WriteFailureCase& testCase, std::ostream* os) { *os << testCase.what; }

class FailedWrite : public Tevigrab, public testing::WithParamInterface<WriteFailureCase> {};

TEST_P(FailedWrite, IsReportedAndTheNameKeepsWhatItHeld) {
    const Bytes older = Pattern(900, 8);
    if (GetParam().olderCopy) test_support::WriteBytes(workDir / "PROG.bin", older);
    if (GetParam().olderBefore) test_support::WriteBytes(workDir / "DATA.BIN", Pattern(900, 9));
    test_support::RunOptions limited;
    limited.fileSizeLimit = 1000;  // PROG.bin is larger; the others and the older copy fit
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"bin"}, limited);
    EXPECT_EQ(result.out, kBanner + "\n" + "001 DATA.BIN     00000000-00000100 (256)\n" +
                              "004 PROG.bin     000006DF-0001184F (70000)\n" +
                              "error: Can't write PROG.bin\n" +
                              "005 EMPTY.BIN    0001184F-0001184F (0)\n" + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    FileMap expected = {{"DATA.BIN", kFiles[0].contents}, {"EMPTY.BIN", {}}};
    if (GetParam().olderCopy) expected["PROG.bin"] = older;
    EXPECT_EQ(Written(), Stored(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FailedWrite,
    testing::Values(WriteFailureCase{"new file", false},
                    WriteFailureCase{"older copy in the folder", true},
                    WriteFailureCase{"older copies of it and of the file before", true, true}),
    test_support::ByWhat());

// When a file was last changed, and which file a name reaches.
struct FileStamp {
    ino_t inode;
    std::int64_t modified;  // seconds since the epoch
};

FileStamp StampOf(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path.string());
    return {status.st_ino, status.st_mtime};
}

TEST_F(Tevigrab, ReExtractionReplacesOlderCopiesAndLeavesIdenticalFilesAlone) {
    test_support::WriteBytes(workDir / "DATA.BIN", kFiles[0].contents);     // identical
    test_support::WriteBytes(workDir / "MYFILE.TXT", Pattern(700, 5));      // shorter
    test_support::WriteBytes(workDir / Stored("README."), Pattern(90, 6));  // longer
    test_support::WriteBytes(workDir / "PROG.bin", Pattern(70000, 7));      // as long, other bytes
    test_support::WriteBytes(workDir / "EMPTY.BIN", {});                    // identical, empty
    // Long ago, so that a rewrite would show.
    const auto longAgo = fs::last_write_time(workDir / "DATA.BIN") - std::chrono::hours(24 * 365);
    fs::last_write_time(workDir / "DATA.BIN", longAgo);
    const FileStamp identical = StampOf(workDir / "DATA.BIN");
    // A file the user made private stays private.
    fs::permissions(workDir / "MYFILE.TXT", fs::perms::owner_read | fs::perms::owner_write);

    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles));
    EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(FirstDiskFiles("")));  // and no other file beside them
    const FileStamp after = StampOf(workDir / "DATA.BIN");
    EXPECT_EQ(after.inode, identical.inode);
    EXPECT_EQ(after.modified, identical.modified);
    if (!test_support::TargetIsWindows()) {
        // Windows files carry no permission bits; there the folder's permissions apply.
        EXPECT_EQ(fs::status(workDir / "MYFILE.TXT").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

// What a re-extraction over older copies of every file of kFiles finds: each copy's
// bytes differ from the new file's, some shorter and some longer.
Bytes OlderCopy(std::size_t index) { return Pattern(1000, static_cast<std::uint8_t>(20 + index)); }

const std::string kFirstReplaced = kFileNames[0];

// Each reaches the older copies in work in its own way before the run, and returns the
// check, made after it, that what it reaches is as it was.
std::function<void()> LinkOutside(const fs::path& work) {
    auto outside = std::make_shared<test_support::TempDir>();
    fs::create_hard_link(work / kFirstReplaced, *outside / kFirstReplaced);
    return [outside] {
        EXPECT_EQ(test_support::ReadBytes(*outside / kFirstReplaced), OlderCopy(0));
    };
}

std::function<void()> HoldOpen(const fs::path& work) {
    const int file = open((work / kFirstReplaced).c_str(), O_RDONLY);
    if (file < 0) throw std::runtime_error("cannot open " + kFirstReplaced);
    return [file] {
        Bytes read(OlderCopy(0).size() + 1);
        const ssize_t got = pread(file, read.data(), read.size(), 0);
        read.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        close(file);
        EXPECT_EQ(read, OlderCopy(0));
    };
}

// Mapped, as an emulator may hold a disk file, with no descriptor left open.
std::function<void()> MapAlone(const fs::path& work) {
    const std::size_t size = OlderCopy(0).size();
    const int file = open((work / kFirstReplaced).c_str(), O_RDONLY);
    void* const mapped =
        file < 0 ? MAP_FAILED : mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
    if (file >= 0) close(file);
    if (mapped == MAP_FAILED) throw std::runtime_error("cannot map " + kFirstReplaced);
    return [mapped, size] {
        const auto* const bytes = static_cast<const std::uint8_t*>(mapped);
        EXPECT_EQ(Bytes(bytes, bytes + size), OlderCopy(0));
        munmap(mapped, size);
    };
}

std::function<void()> MarkWithAttribute(const fs::path& work) {
    if (setxattr((work / kFirstReplaced).c_str(), "user.test", "old", 3, 0) != 0) {
        throw std::runtime_error("cannot set user.test on " + kFirstReplaced);
    }
    return [work] {
        for (const auto& entry : fs::directory_iterator(work)) {
            EXPECT_LT(getxattr(entry.path().c_str(), "user.test", nullptr, 0), 0)
                << entry.path().filename() << " carries the replaced file's attribute";
        }
    };
}

std::function<void()> AlternatePermissions(const fs::path& work) {
    std::map<std::string, fs::perms> modes;
    const fs::perms readable = fs::perms::group_read | fs::perms::others_read;
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        const std::string name = Stored(kFileNames[i]);
        modes[name] = fs::perms::owner_read | fs::perms::owner_write |
                      (i % 2 == 0 ? fs::perms::none : readable);
        fs::permissions(work / name, modes[name]);
    }
    return [work, modes] {
        for (const auto& [name, mode] : modes) {
            EXPECT_EQ(fs::status(work / name).permissions(), mode) << name;
        }
    };
}

// An ACL that lets the user nobody read and write, on every other file: the group bits
// show its mask, rw-, though the group itself may only read.
const std::vector<posix_acl::Entry> kNobodyMayWrite = {{posix_acl::Tag::kOwner, 6},
                                                        {posix_acl::Tag::kUser, 6, 65534},
                                                        {posix_acl::Tag::kOwningGroup, 4},
                                                        {posix_acl::Tag::kMask, 6},
                                                        {posix_acl::Tag::kOthers, 0}};

std::function<void()> GrantByAcl(const fs::path& work) {
    std::map<std::string, posix_acl::Bytes> acls;
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        const std::string name = Stored(kFileNames[i]);
        if (i % 2 == 0 && posix_acl::Set(work / name, kNobodyMayWrite)) {
            acls[name] = posix_acl::Get(work / name);
        }
    }
    return [work, acls] {
        for (const std::string& name : kFileNames) {
            const auto acl = acls.find(name);
            EXPECT_EQ(posix_acl::Get(work / name), acl != acls.end() ? acl->second : posix_acl::Bytes())
                << name;
            if (acl != acls.end()) {
                EXPECT_EQ(fs::status(work / name).permissions(),
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write)
                    << name;
            }
        }
    };
}

// Given to another user and group, by root: the replacement is theirs still, and the other
// files stay root's.
std::function<void()> GiveAway(const fs::path& work) {
    constexpr uid_t kNobody = 65534;
    if (chown((work / kFirstReplaced).c_str(), kNobody, kNobody) != 0) {
        throw std::runtime_error("cannot give " + kFirstReplaced + " away");
    }
    return [work] {
        for (const auto& entry : fs::directory_iterator(work)) {
            const bool given = entry.path().filename() == kFirstReplaced;
            struct stat status {};
            EXPECT_EQ(lstat(entry.path().c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, given ? kNobody : geteuid()) << entry.path().filename();
            EXPECT_EQ(status.st_gid, given ? kNobody : getegid()) << entry.path().filename();
        }
    };
}

struct OlderCopiesCase {
    const char* what;
    std::function<void()> (*reach)(const fs::path& work);
    const char* notUnderWine;  // why the case cannot hold there, if it cannot
    bool needsRoot = false;    // only root may give a file to another user
    bool needsAcls = false;    // the folder's file system must keep POSIX ACLs
};

// True when the file system of folder keeps POSIX ACLs.
bool KeepsAcls(const fs::path& folder) {
    const fs::path probe = folder / "acl-probe";
    test_support::WriteBytes(probe, {});
    const bool keeps = posix_acl::Set(probe, kNobodyMayWrite);
    fs::remove(probe);
    return keeps;
}

void PrintTo(const OlderCopiesCase& testCase, std::ostream* os) { *os << testCase.what; }

class OverOlderCopies : public Tevigrab, public testing::WithParamInterface<OlderCopiesCase> {};

// A file replaced may lend its inode to the next one: only when nothing else reaches it.
TEST_P(OverOlderCopies, EveryFileIsNewAndWhatReachedTheOldOnesIsAsItWas) {
    if (GetParam().notUnderWine != nullptr && test_support::TargetIsWindows()) {
        GTEST_SKIP() << GetParam().notUnderWine;
    }
    if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    if (GetParam().needsAcls && !KeepsAcls(workDir)) GTEST_SKIP() << "no POSIX ACLs here";
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        test_support::WriteBytes(workDir / Stored(kFileNames[i]), OlderCopy(i));
    }
    const std::function<void()> check = GetParam().reach(workDir);
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles));
    EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(FirstDiskFiles("")));  // and no temporary file beside them
    check();
}

INSTANTIATE_TEST_SUITE_P(
    Reaches, OverOlderCopies,
    testing::Values(OlderCopiesCase{"hard link outside the folder", LinkOutside, nullptr},
                    OlderCopiesCase{"descriptor held open", HoldOpen, nullptr},
                    OlderCopiesCase{"mapping without a descriptor", MapAlone, nullptr},
                    OlderCopiesCase{"user attribute", MarkWithAttribute, nullptr},
                    OlderCopiesCase{"permission bits 0600 and 0644 in turn", AlternatePermissions,
                                    "Windows files carry no permission bits"},
                    OlderCopiesCase{"another user's file", GiveAway,
                                    "wine makes every file it writes its own Unix user's", true},
                    OlderCopiesCase{"POSIX ACL on every other file", GrantByAcl,
                                    "Windows files carry no POSIX ACLs", false, true}),
    test_support::ByWhat());

// Something other than a file at a name: replaced by the file, never followed or opened.
struct InTheWayCase {
    const char* what;
    void (*make)(const fs::path& top);  // puts it at top/work/DATA.BIN
    const char* notUnderWine;           // why the case cannot hold there, if it cannot
};

void PrintTo(const InTheWayCase& testCase, std::ostream* os) { *os << testCase.what; }

class InTheWay : public Tevigrab, public testing::WithParamInterface<InTheWayCase> {};

TEST_P(InTheWay, IsReplacedByTheFile) {
    if (GetParam().notUnderWine != nullptr && test_support::TargetIsWindows()) {
        GTEST_SKIP() << GetParam().notUnderWine;
    }
    const Bytes outside = Pattern(50, 9);
    test_support::WriteBytes(top / "outside.bin", outside);
    GetParam().make(top.Path());
    const Bytes image = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
    const auto result = RunOn(image, {"BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + "001 DATA.BIN     00000000-00000100 (256)\n" +
                              "004 PROG.bin     000006DF-0001184F (70000)\n" +
                              "005 EMPTY.BIN    0001184F-0001184F (0)\n" + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(fs::is_symlink(workDir / "DATA.BIN"));
    EXPECT_EQ(Written(), Stored(FileMap{{"DATA.BIN", kFiles[0].contents},
                                        {"PROG.bin", kFiles[3].contents},
                                        {"EMPTY.BIN", {}},
                                        {"../outside.bin", outside}}));
    EXPECT_EQ(test_support::ReadBytes(imagePath), image);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, InTheWay,
    testing::Values(
        InTheWayCase{"link to a file outside the folder",
                     [](const fs::path& top) {
                         fs::create_symlink("../outside.bin", top / "work" / "DATA.BIN");
                     },
                     nullptr},
        InTheWayCase{
            "link to the image",
            [](const fs::path& top) {
                fs::create_symlink("../image.d88", top / "work" / "DATA.BIN");
            },
            "wine opens a link only through, so the link reads as the image itself and is left "
            "alone (\"Can't create\")"},
        InTheWayCase{"link to nothing",
                     [](const fs::path& top) {
                         fs::create_symlink("../nowhere", top / "work" / "DATA.BIN");
                     },
                     nullptr},
        InTheWayCase{"named pipe",
                     [](const fs::path& top) {
                         if (mkfifo((top / "work" / "DATA.BIN").c_str(), 0600) != 0) {
                             throw std::runtime_error("mkfifo failed");
                         }
                     },
                     "Windows folders hold no named pipes"}),
    test_support::ByWhat());

// A pipe pushed out of a file's way is only removed, never opened: a reader waiting on it
// would see a writer come and go, and a device could act on being opened.
TEST_F(Tevigrab, NamedPipeInTheWayIsNeverOpened) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "Windows folders hold no named pipes";
    const fs::path pipe = workDir / "DATA.BIN";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // With a reader there, a writer's open succeeds, so an open would show.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(inotify_add_watch(opens, pipe.c_str(), IN_OPEN), 0);
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"BIN"});
    EXPECT_EQ(result.exitStatus, 0);
    char events[4096];
    EXPECT_LT(read(opens, events, sizeof events), 0) << "the pipe was opened";
    close(opens);
    close(reader);
    EXPECT_EQ(Written(), (FileMap{{"DATA.BIN", kFiles[0].contents},
                                  {"PROG.bin", kFiles[3].contents},
                                  {"EMPTY.BIN", {}}}));
}

// The image read is never replaced or written, whatever name the disk gives a file and
// whatever names the image and the folder are reached by.
struct OwnImageCase {
    const char* what;
    std::string fileName;                  // a file on the disk, one byte long
    std::vector<std::string> arguments;    // the image path, as the run gives it, last
    void (*prepare)(const fs::path& top);  // makes the names the run uses
};

void PrintTo(const OwnImageCase& testCase, std::ostream* os) { *os << testCase.what; }

class OwnImage : public Tevigrab, public testing::WithParamInterface<OwnImageCase> {};

TEST_P(OwnImage, IsLeftWithEveryByte) {
    const OwnImageCase& test = GetParam();
    const std::size_t dot = test.fileName.find('.');
    const std::vector<File> files = {
        {"FIRST", "BIN", Pattern(10, 1)},
        {test.fileName.substr(0, dot), test.fileName.substr(dot + 1), Pattern(1, 2)},
        {"LAST", "BIN", Pattern(10, 3)}};
    const Bytes image = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)});
    test_support::WriteBytes(workDir / "self.d88", image);
    test.prepare(top.Path());
    const auto result = Run(test.arguments);
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "FIRST.BIN", 0, 10) +
                              Line(2, test.fileName, 10, 1) + "error: Can't create " +
                              test.fileName + "\n" + Line(3, "LAST.BIN", 11, 10) + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(test_support::ReadBytes(workDir / "self.d88"), image);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OwnImage,
    testing::Values(OwnImageCase{"disk file named like the image, run in its folder",
                                 "self.d88",
                                 {"self.d88"},
                                 [](const fs::path&) {}},
                    OwnImageCase{"hard link to the image under a disk file's name",
                                 "LINKED.D88",
                                 {"self.d88"},
                                 [](const fs::path& top) {
                                     fs::create_hard_link(top / "work" / "self.d88",
                                                          top / "work" / "LINKED.D88");
                                 }},
                    OwnImageCase{"output folder named by another path",
                                 "self.d88",
                                 {"-C", "../again", "--", "self.d88"},
                                 [](const fs::path& top) {
                                     fs::create_directory_symlink("work", top / "again");
                                 }}),
    test_support::ByWhat());

// What stands under a file's name and is left as it is: the file cannot be created there,
// and the others are written.
struct LeftAloneCase {
    const char* what;
    void (*make)(const fs::path& work);  // puts it at work/DATA.BIN
    bool rootMayWrite;                    // root passes where permission bits stop others
    Bytes left;                           // DATA.BIN's bytes afterwards; empty for no file
};

void PrintTo(const LeftAloneCase& testCase, std::ostream* os) { *os << testCase.what; }

class LeftAlone : public Tevigrab, public testing::WithParamInterface<LeftAloneCase> {};

TEST_P(LeftAlone, CannotBeCreatedAndTheOthersAreWritten) {
    if (GetParam().rootMayWrite && !test_support::TargetIsWindows() && geteuid() == 0) {
        GTEST_SKIP() << "root may write any file: tevigrab_faults_test runs this as another user";
    }
    GetParam().make(workDir);
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + "001 DATA.BIN     00000000-00000100 (256)\n" +
                              "error: Can't create DATA.BIN\n" +
                              "004 PROG.bin     000006DF-0001184F (70000)\n" +
                              "005 EMPTY.BIN    0001184F-0001184F (0)\n" + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    FileMap expected = {{"PROG.bin", kFiles[3].contents}, {"EMPTY.BIN", {}}};
    if (!GetParam().left.empty()) expected["DATA.BIN"] = GetParam().left;
    EXPECT_EQ(Written(), Stored(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LeftAlone,
    testing::Values(LeftAloneCase{"folder",
                                  [](const fs::path& work) { fs::create_directory(work / "DATA.BIN"); },
                                  false, {}},
                    LeftAloneCase{"read-only file",
                                  [](const fs::path& work) {
                                      test_support::WriteBytes(work / "DATA.BIN", Pattern(20, 8));
                                      fs::permissions(work / "DATA.BIN", fs::perms::owner_read |
                                                                             fs::perms::group_read |
                                                                             fs::perms::others_read);
                                  },
                                  true, Pattern(20, 8)}),
    test_support::ByWhat());

// Another process renaming files in the folder while the program writes them, or a fault
// at the worst moment, played by a library preloaded into the program just before one of
// its calls: whatever comes to stand under the temporary name or under a file's name, no
// name gets another's file, and no file of another's is written or removed.
struct RaceCase {
    const char* what;
    const char* race;  // TEVI_RACE: the call, the name and what is done before it
    std::string out;   // after the banner; ".TEVIGRAB-*" stands for a temporary name
    int exitStatus;
    FileMap left;              // the folder afterwards, named likewise
    bool olderCopies = true;   // the folder holds older copies of the three files
};

void PrintTo(const RaceCase& testCase, std::ostream* os) { *os << testCase.what; }

const std::vector<File> kRacedFiles = {
    {"A", "TXT", Pattern(300, 1)}, {"B", "TXT", Pattern(400, 2)}, {"C", "TXT", Pattern(500, 3)}};
const std::string kRacedA = Line(1, "A.TXT", 0, 300);
const std::string kRacedB = Line(2, "B.TXT", 300, 400);
const std::string kRacedC = Line(3, "C.TXT", 700, 500);

// What the folder holds of each file before the run.
Bytes OlderRaced(std::size_t index) {
    return Pattern(100 + index, static_cast<std::uint8_t>(40 + index));
}

const std::string kRacersText = "the racer's file\n";
const Bytes kRacersFile(kRacersText.begin(), kRacersText.end());

// The text with every temporary name the program makes as ".TEVIGRAB-*".
std::string WithTemporaryNamesShown(std::string text) {
    const std::string prefix = ".TEVIGRAB-";
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        const std::size_t end = text.find(".tmp", at);
        if (end != std::string::npos) text.replace(at, end + 4 - at, ".TEVIGRAB-*");
    }
    return text;
}

class Race : public Tevigrab, public testing::WithParamInterface<RaceCase> {};

TEST_P(Race, NoNameGetsAnothersFileAndNoFileOfAnothersIsTouched) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the race is played through the C library of the Linux build";
    }
    const RaceCase& test = GetParam();
    for (std::size_t i = 0; test.olderCopies && i < kRacedFiles.size(); ++i) {
        test_support::WriteBytes(workDir / (kRacedFiles[i].name + ".TXT"), OlderRaced(i));
    }
    test_support::RunOptions options;
    const char* sanitizing = std::getenv("ASAN_OPTIONS");
    options.environment = {"LD_PRELOAD=" RACE_PRELOAD, std::string("TEVI_RACE=") + test.race,
                           // A sanitized build would want its runtime preloaded first.
                           std::string("ASAN_OPTIONS=") + (sanitizing ? sanitizing : "") +
                               ":verify_asan_link_order=0"};
    const auto result = RunOn(tevidos_writer::VolumeDisk(kRacedFiles), {}, options);
    EXPECT_EQ(WithTemporaryNamesShown(result.out), kBanner + test.out);
    EXPECT_EQ(result.exitStatus, test.exitStatus);
    FileMap left;
    for (const auto& [name, bytes] : Written()) left[WithTemporaryNamesShown(name)] = bytes;
    EXPECT_EQ(left, test.left);
}

const FileMap kAllRaced = {{"A.TXT", kRacedFiles[0].contents},
                           {"B.TXT", kRacedFiles[1].contents},
                           {"C.TXT", kRacedFiles[2].contents}};

INSTANTIATE_TEST_SUITE_P(
    Races, Race,
    testing::Values(
        // B.TXT's new bytes, whole, are taken away before they take its name: B.TXT keeps
        // its old bytes, and the racer's file its name.
        RaceCase{"temporary file moved away and another put in its place before the exchange",
                 "renameat2 B.TXT move-temporary",
                 "\n" + kRacedA + kRacedB + "error: Can't write B.TXT\n" + kRacedC + kComplete,
                 1,
                 {{"A.TXT", kRacedFiles[0].contents},
                  {"B.TXT", OlderRaced(1)},
                  {"C.TXT", kRacedFiles[2].contents},
                  {"moved_away", kRacedFiles[1].contents},
                  {".TEVIGRAB-*", kRacersFile}}},
        // What the exchange pushes out is not the file B.TXT held when it was looked at: it
        // gets its name back.
        RaceCase{"another file put under the name before the exchange",
                 "renameat2 B.TXT replace-name",
                 "\n" + kRacedA + kRacedB + "error: Can't write B.TXT\n" + kRacedC + kComplete,
                 1,
                 {{"A.TXT", kRacedFiles[0].contents},
                  {"B.TXT", kRacersFile},
                  {"C.TXT", kRacedFiles[2].contents}}},
        RaceCase{"another file put under a new file's name while its write fails",
                 "write B.TXT replace-name+fail",
                 "\n" + kRacedA + kRacedB + "error: Can't write B.TXT\n" + kRacedC + kComplete,
                 1,
                 {{"A.TXT", kRacedFiles[0].contents},
                  {"B.TXT", kRacersFile},
                  {"C.TXT", kRacedFiles[2].contents}},
                 false},
        RaceCase{"another file put under a new file's name as an interrupt comes",
                 "write B.TXT replace-name+interrupt",
                 "\n" + kRacedA + kRacedB,
                 128 + SIGINT,
                 {{"A.TXT", kRacedFiles[0].contents}, {"B.TXT", kRacersFile}},
                 false},
        RaceCase{"crash while a new file is written",
                 "write B.TXT crash",
                 "\n" + kRacedA + kRacedB,
                 128 + SIGSEGV,
                 {{"A.TXT", kRacedFiles[0].contents}},
                 false},
        // The new copies of files already there have no name until they are whole.
        RaceCase{"crash while a replacement is written",
                 "write .TEVIGRAB-* crash",
                 "\n" + kRacedA,
                 128 + SIGSEGV,
                 {{"A.TXT", OlderRaced(0)}, {"B.TXT", OlderRaced(1)}, {"C.TXT", OlderRaced(2)}}},
        RaceCase{"temporary file that cannot be removed",
                 "unlinkat .TEVIGRAB-* fail",
                 "\n" + kRacedA +
                     "warning: could not remove the temporary file .TEVIGRAB-*: Input/output error\n" +
                     kRacedB + kRacedC + kComplete,
                 1,
                 With(kAllRaced, {{".TEVIGRAB-*", OlderRaced(0)}})}),
    test_support::ByWhat());

// The environment that makes a run of the native build play TEVI_RACE race.
std::vector<std::string> RaceEnvironment(const std::string& race) {
    const char* sanitizing = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" RACE_PRELOAD, "TEVI_RACE=" + race,
            // A sanitized build would want its runtime preloaded first.
            std::string("ASAN_OPTIONS=") + (sanitizing ? sanitizing : "") +
                ":verify_asan_link_order=0"};
}

// Two runs into one empty folder: the slower one made BIG.BIN first, and its write fails
// after the faster one has put its whole file under that name. The faster one's stays.
TEST_F(Tevigrab, FailedWriteOfOneRunLeavesAnotherRunsFile) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the slower run is held through the C library of the Linux build";
    }
    const test_support::TempDir images;
    const std::vector<File> slowFiles = {{"BIG", "BIN", Pattern(5000, 1)}};
    const std::vector<File> fastFiles = {{"BIG", "BIN", Pattern(3000, 2)}};
    test_support::WriteBytes(images / "slow.d88",
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(slowFiles)}));
    test_support::WriteBytes(images / "fast.d88",
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(fastFiles)}));
    test_support::RunOptions slowly;
    slowly.environment = RaceEnvironment("write BIG.BIN stop");
    slowly.fileSizeLimit = 4096;
    const auto program = test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT);
    auto slower = test_support::Start(program, {(images / "slow.d88").string()}, workDir, slowly);
    ASSERT_TRUE(slower.WaitUntilStopped());
    const auto faster = Run({(images / "fast.d88").string()});
    EXPECT_EQ(faster.exitStatus, 0);
    slower.Resume();
    const auto result = slower.Finish();
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "BIG.BIN", 0, 5000) +
                              "error: Can't write BIG.BIN\n" + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Written(), (FileMap{{"BIG.BIN", fastFiles[0].contents}}));
}

// Three runs into one folder at once, again and again: every name ends holding one run's
// whole file, and no temporary file is left.
struct ConcurrentCase {
    const char* what;
    bool sameImage;    // all three extract one image; else each its own, of other bytes
    bool olderCopies;  // the folder holds older copies of every file before each round
};

void PrintTo(const ConcurrentCase& testCase, std::ostream* os) { *os << testCase.what; }

class ConcurrentRuns : public Tevigrab, public testing::WithParamInterface<ConcurrentCase> {};

TEST_P(ConcurrentRuns, LeaveEveryNameHoldingOneRunsWholeFile) {
    constexpr int kRuns = 3;
    constexpr int kRounds = 30;
    constexpr int kFiles = 40;
    const test_support::TempDir images;
    std::vector<std::string> imagePaths;
    std::map<std::string, std::set<Bytes>> versions;  // each name's bytes in the images
    for (int run = 0; run < kRuns; ++run) {
        const int image = GetParam().sameImage ? 0 : run;
        std::vector<File> files;
        for (int i = 0; i < kFiles; ++i) {
            files.push_back({"F" + std::to_string(i), "BIN",
                             Pattern(2000 + 300 * static_cast<std::size_t>(image),
                                     static_cast<std::uint8_t>(i + 10 * image))});
            versions["F" + std::to_string(i) + ".BIN"].insert(files.back().contents);
        }
        imagePaths.push_back((images / ("image" + std::to_string(image) + ".d88")).string());
        test_support::WriteBytes(imagePaths.back(),
                                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)}));
    }
    const auto program = test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT);
    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(workDir);
        fs::create_directory(workDir);
        for (const auto& [name, bytes] : versions) {
            if (GetParam().olderCopies) test_support::WriteBytes(workDir / Stored(name), Pattern(100));
        }
        std::vector<test_support::RunningProcess> running;
        for (const std::string& image : imagePaths) {
            running.push_back(test_support::Start(program, {image}, workDir));
        }
        for (auto& run : running) {
            const auto result = run.Finish();
            // Another run may change a name while this one replaces it: then that name is
            // the other run's, and this one says so.
            EXPECT_LE(result.exitStatus, 1) << result.out;
        }
        const FileMap left = Written();
        ASSERT_EQ(left.size(), versions.size()) << "in round " << round;
        for (const auto& [name, allowed] : versions) {
            const auto found = left.find(Stored(name));
            ASSERT_NE(found, left.end()) << name << " is missing in round " << round;
            EXPECT_EQ(allowed.count(found->second), 1u)
                << name << " holds no run's whole file in round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, ConcurrentRuns,
    testing::Values(ConcurrentCase{"one image into an empty folder", true, false},
                    ConcurrentCase{"three images into an empty folder", false, false},
                    ConcurrentCase{"three images over older copies", false, true},
                    ConcurrentCase{"one image over older copies", true, true}),
    test_support::ByWhat());

// A folder whose default ACL lets the user nobody in: a new file is given it, as every
// file made there is, but a replaced file keeps exactly its own protection.
TEST_F(Tevigrab, ReplacedFileTakesNoAccessFromTheFoldersDefaultAcl) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "Windows files carry no POSIX ACLs";
    test_support::WriteBytes(workDir / "DATA.BIN", Pattern(20, 8));
    fs::permissions(workDir / "DATA.BIN",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const bool kept = posix_acl::Set(workDir,
                                     {{posix_acl::Tag::kOwner, 7},
                                      {posix_acl::Tag::kUser, 7, 65534},
                                      {posix_acl::Tag::kOwningGroup, 5},
                                      {posix_acl::Tag::kMask, 7},
                                      {posix_acl::Tag::kOthers, 0}},
                                     posix_acl::Kind::kDefault);
    if (!kept) GTEST_SKIP() << "no POSIX ACLs here";
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + kBinListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), (FileMap{{"DATA.BIN", kFiles[0].contents},
                                  {"PROG.bin", kFiles[3].contents},
                                  {"EMPTY.BIN", {}}}));
    EXPECT_EQ(posix_acl::Get(workDir / "DATA.BIN"), posix_acl::Bytes());
    EXPECT_EQ(fs::status(workDir / "DATA.BIN").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_NE(posix_acl::Get(workDir / "PROG.bin"), posix_acl::Bytes());
}

// A file the user protected needs no writing when it holds the bytes already: no error.
TEST_F(Tevigrab, ReadOnlyFileHoldingTheBytesIsLeftUnchanged) {
    test_support::WriteBytes(workDir / "DATA.BIN", kFiles[0].contents);
    fs::permissions(workDir / "DATA.BIN",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + kBinListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), (FileMap{{"DATA.BIN", kFiles[0].contents},
                                  {"PROG.bin", kFiles[3].contents},
                                  {"EMPTY.BIN", {}}}));
}

// An interrupted run, into an empty folder or over older copies of every file: the program
// is paused again and again until it is caught amid its files, then sent a signal that ends
// it there: any signal whose default action ends a program. Afterwards every name holds its new bytes whole, or what it held before; the
// files finished before stay, and nothing else is left.
struct InterruptCase {
    const char* what;
    bool olderCopy;  // the folder holds an older copy of every file
    int signal;      // the signal sent
    // The program is the first process of a PID namespace, as in a container started
    // without an init: the system ignores there every signal left at its default action.
    bool namespaceInit = false;
};

void PrintTo(const InterruptCase& testCase, std::ostream* os) { *os << testCase.what; }

class InterruptedRun : public Tevigrab, public testing::WithParamInterface<InterruptCase> {
  protected:
    // The files that hold their new bytes, or nothing when a name the disk does not give
    // stands in the folder.
    std::optional<std::set<std::string>> Finished(const FileMap& files) const {
        std::set<std::string> finished;
        for (const auto& entry : fs::directory_iterator(workDir)) {
            const auto file = files.find(entry.path().filename().string());
            if (file == files.end()) return std::nullopt;
            if (test_support::ReadBytes(entry.path()) == file->second) finished.insert(file->first);
        }
        return finished;
    }
};

TEST_P(InterruptedRun, LeavesOnlyWholeFiles) {
    const InterruptCase& test = GetParam();
    if (test_support::TargetIsWindows() && test.signal != SIGINT) {
        GTEST_SKIP() << "wine turns only SIGINT into a console event (Ctrl+C)";
    }
    if (test_support::TargetIsWindows() && test.namespaceInit) {
        GTEST_SKIP() << "a PID namespace's first process would be wine's own";
    }
    if (test.namespaceInit && !test_support::CanStartAsNamespaceInit()) {
        GTEST_SKIP() << "this system lets the tests make no PID namespace";
    }
    // A full directory of 317 files, so that a pause finds the program amid them.
    std::vector<File> files;
    FileMap newer;
    FileMap older;
    for (int i = 0; i < 317; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%03d", i);
        files.push_back({name, "BIN", Pattern(4448, static_cast<std::uint8_t>(i))});
        newer[std::string(name) + ".BIN"] = files.back().contents;
        older[std::string(name) + ".BIN"] = Pattern(4000, static_cast<std::uint8_t>(i + 1));
    }
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)}));
    // Windows ends a program at Ctrl+C with STATUS_CONTROL_C_EXIT; its exit status keeps the
    // low byte.
    const int interrupted =
        test_support::TargetIsWindows() ? static_cast<int>(0xC000013A & 0xFF) : 128 + test.signal;
    test_support::RunOptions options;
    options.namespaceInit = test.namespaceInit;

    constexpr int kRuns = 20;
    for (int run = 0; run < kRuns; ++run) {
        fs::remove_all(workDir);
        fs::create_directory(workDir);
        if (test.olderCopy) {
            for (const auto& [name, bytes] : older) test_support::WriteBytes(workDir / name, bytes);
        }
        auto running =
            test_support::Start(test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT),
                                {imagePath.string()}, workDir, options);
        std::set<std::string> finished;
        bool caught = false;
        while (!caught && running.Pause()) {
            // Amid its files: some hold their new bytes and some do not yet, or a file is
            // under a name of the program's own.
            const std::optional<std::set<std::string>> whole = Finished(newer);
            caught = !whole || (!whole->empty() && whole->size() < newer.size());
            if (caught) {
                if (whole) finished = *whole;
                // A new file may hold all its bytes and not yet be closed: the last of them
                // may still go.
                if (!test.olderCopy && !finished.empty()) finished.erase(std::prev(finished.end()));
                running.Signal(test.signal);
            }
            running.Resume();
            // Lets the program get on between two looks.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto result = running.Finish();
        if (!caught) continue;  // the run ended between two pauses: another one

        EXPECT_EQ(result.exitStatus, interrupted);
        const FileMap left = Written();
        for (const auto& [name, bytes] : left) {
            EXPECT_TRUE(newer.count(name) != 0 &&
                        (bytes == newer.at(name) || (test.olderCopy && bytes == older.at(name))))
                << name << " is neither its file nor what its name held";
        }
        for (const std::string& name : finished)
            EXPECT_EQ(left.count(name), 1u) << name << " is gone";
        if (test.olderCopy) {
            EXPECT_EQ(left.size(), newer.size());
        }
        return;
    }
    FAIL() << "no run out of " << kRuns << " was caught amid its files";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedRun,
    testing::Values(InterruptCase{"SIGINT into an empty folder", false, SIGINT},
                    InterruptCase{"SIGINT over older copies", true, SIGINT},
                    InterruptCase{"SIGTERM over older copies", true, SIGTERM},
                    InterruptCase{"SIGUSR1 over older copies", true, SIGUSR1},
                    InterruptCase{"SIGALRM into an empty folder", false, SIGALRM},
                    InterruptCase{"SIGINT to a PID namespace's first process", true, SIGINT, true},
                    InterruptCase{"SIGHUP into an empty folder", false, SIGHUP},
                    InterruptCase{"SIGIO over older copies", true, SIGIO},
                    InterruptCase{"SIGPWR over older copies", true, SIGPWR},
                    InterruptCase{"SIGSTKFLT into an empty folder", false, SIGSTKFLT},
                    InterruptCase{"first real-time signal over older copies", true, SIGRTMIN},
                    InterruptCase{"last real-time signal into an empty folder", false, SIGRTMAX},
                    InterruptCase{"SIGSYS over older copies", true, SIGSYS},
                    InterruptCase{"SIGTRAP into an empty folder", false, SIGTRAP},
                    InterruptCase{"SIGABRT over older copies", true, SIGABRT},
                    InterruptCase{"SIGBUS into an empty folder", false, SIGBUS},
                    InterruptCase{"SIGSEGV over older copies", true, SIGSEGV}),
    test_support::ByWhat());

TEST_F(Tevigrab, SampleImageExtracts) {
    const auto result = Run({SAMPLE_IMAGE});
    EXPECT_EQ(result.out, kBanner + "\n" +
                              "001 README.TXT   00000000-00000084 (132)\n"
                              "002 HELLO.BAS    00000084-000000A9 (37)\n"
                              "003 CHARS.BIN    000000A9-000001A9 (256)\n" +
                              kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written().size(), 3u);
}

// Options: a run given an image of two disks, "IMG" in the arguments and the expected
// output standing for the image's path.
struct OptionCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string out;  // after the banner
    int exitStatus;
    FileMap files;    // left in the work folder afterwards, the image "-two.d88" included
};

void PrintTo(const OptionCase& testCase, std::ostream* os) { *os << testCase.what; }

const std::vector<File> kSecondDisk = {{"SECOND", "DAT", Pattern(300, 7)}};
const std::string kSecondListing = "001 SECOND.DAT   00000000-0000012C (300)\n";
const std::string kDiskHeader = "disk name             media protected TEVI-DOS\n";
const std::string kBothDisks = kDiskHeader + "   0 TEVI-DOS         2HD   no        yes\n" +
                               "   1 TEVI-DOS         2HD   no        yes\n";

class TevigrabOptions : public Tevigrab, public testing::WithParamInterface<OptionCase> {};

TEST_P(TevigrabOptions, RunAsAsked) {
    const OptionCase& test = GetParam();
    const Bytes image = d88_writer::ImageBytes(
        {tevidos_writer::VolumeDisk(kFiles), tevidos_writer::VolumeDisk(kSecondDisk)});
    // The image lies in the work folder under a name that begins with '-'.
    test_support::WriteBytes(workDir / "-two.d88", image);
    fs::create_directory(workDir / "out");
    test_support::WriteBytes(workDir / "plain", {});
    const auto substitute = [](std::string text) {
        for (std::size_t at = text.find("IMG"); at != std::string::npos; at = text.find("IMG", at)) {
            text.replace(at, 3, "-two.d88");
        }
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : test.arguments) arguments.push_back(substitute(argument));

    const auto result = Run(arguments);
    EXPECT_EQ(result.out, kBanner + substitute(test.out));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, test.exitStatus);
    EXPECT_EQ(Written(), Stored(With(test.files, {{"-two.d88", image}, {"plain", {}}})));
}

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
        OptionCase{"no such disk", {"-d", "2", "--", "IMG"}, "\nerror: no disk 2 in IMG\n", 2, {}},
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
        OptionCase{"missing output folder, checked before the image",
                   {"-C", "nowhere", "--", "no-image.d88"},
                   "error: no such directory nowhere\n",
                   2,
                   {}},
        OptionCase{"output folder that is a file",
                   {"--directory", "plain", "--", "IMG"},
                   "error: no such directory plain\n",
                   2,
                   {}},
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
        OptionCase{
            "unknown option", {"-x", "--", "IMG"}, "error: unknown option -x\n" + kUsage, 2, {}},
        OptionCase{"unknown letter among short options",
                   {"-lx", "--", "IMG"},
                   "error: unknown option -x in -lx\n" + kUsage,
                   2,
                   {}},
        OptionCase{"unknown letter before more letters",
                   {"-lfoo", "--", "IMG"},
                   "error: unknown option -f in -lfoo\n" + kUsage,
                   2,
                   {}},
        OptionCase{"long option without a name",
                   {"--=x", "--", "IMG"},
                   "error: unknown option --=x\n" + kUsage,
                   2,
                   {}},
        OptionCase{"unknown long option",
                   {"--lists", "IMG"},
                   "error: unknown option --lists\n" + kUsage,
                   2,
                   {}},
        OptionCase{"long option cut short",
                   {"--li", "--", "IMG"},
                   "error: unknown option --li\n" + kUsage,
                   2,
                   {}},
        OptionCase{"image path beginning with - without --",
                   {"IMG"},
                   "error: unknown option -two.d88\n" + kUsage,
                   2,
                   {}},
        OptionCase{"value on an option that takes none",
                   {"--list=yes", "--", "IMG"},
                   "error: option --list takes no value\n" + kUsage,
                   2,
                   {}},
        OptionCase{"disk without its number",
                   {"-l", "-d"},
                   "error: option -d needs a disk number\n" + kUsage,
                   2,
                   {}},
        OptionCase{"long disk option without its number",
                   {"--disk="},
                   "error: option --disk needs a disk number\n" + kUsage,
                   2,
                   {}},
        OptionCase{"folder without its name",
                   {"-l", "-C"},
                   "error: option -C needs a directory name\n" + kUsage,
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
                   {"./IMG", "-x"},
                   "error: unknown option -x\n" + kUsage,
                   2,
                   {}},
        OptionCase{"option after -- and the image is the extension",
                   {"--", "IMG", "-l"},
                   "\n" + kComplete,
                   0,
                   {}},
        OptionCase{"option after -- and the image is the extension, its value ignored",
                   {"--", "IMG", "-C", "out"},
                   "\n" + kComplete,
                   0,
                   {}},
        OptionCase{"empty folder name",
                   {"-C", "", "--", "IMG"},
                   "error: option -C needs a directory name\n" + kUsage,
                   2,
                   {}},
        OptionCase{"disk number past the last",
                   {"-d", "64", "--", "IMG"},
                   "error: the disk number must be 0 to 63: 64\n" + kUsage,
                   2,
                   {}},
        OptionCase{"negative disk number",
                   {"-d", "-1", "--", "IMG"},
                   "error: the disk number must be 0 to 63: -1\n" + kUsage,
                   2,
                   {}},
        OptionCase{"disk number not whole",
                   {"-d", "1.0", "--", "IMG"},
                   "error: the disk number must be 0 to 63: 1.0\n" + kUsage,
                   2,
                   {}},
        OptionCase{"disk number not a number",
                   {"-dx", "--", "IMG"},
                   "error: the disk number must be 0 to 63: x\n" + kUsage,
                   2,
                   {}},
        OptionCase{"disk number quoted as given",
                   {"--disk=ディスク", "--", "IMG"},
                   "error: the disk number must be 0 to 63: ディスク\n" + kUsage,
                   2,
                   {}},
        OptionCase{"options without an image",
                   {"-l", "-d", "1"},
                   "error: no image given\n" + kUsage,
                   2,
                   {}}),
    test_support::ByWhat());

// Disks of every kind: each read afresh, so that no disk shows what the one before it held.
TEST_F(Tevigrab, DisksListsEachDiskOfTheImage) {
    Disk noSystem = WithoutTrack(tevidos_writer::VolumeDisk(kSecondDisk), 0);
    noSystem.name = "NO SYSTEM";
    noSystem.mediaType = 0x00;
    noSystem.writeProtect = 0x10;
    Disk odd = d88_writer::FormattedDisk(2);
    odd.name = "\x1B[7mODD";
    odd.mediaType = 0x30;
    Disk katakana = tevidos_writer::VolumeDisk(kSecondDisk);
    katakana.name = "\xB9\xDE\xB0\xD1 2";  // ｹﾞｰﾑ 2
    katakana.mediaType = 0x10;
    katakana.writeProtect = 0xFF;
    test_support::WriteBytes(imagePath, d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles),
                                                                noSystem, odd, katakana}));
    const std::string firstRows = kDiskHeader +
                                  "   0 TEVI-DOS         2HD   no        yes\n"
                                  "   1 NO SYSTEM        2D    yes       no\n"
                                  "   2 _[7mODD          30h   no        no\n";

    const auto stored = Run({"--disks", imagePath.string()});
    EXPECT_EQ(stored.out, kBanner + "\n" + firstRows +
                              "   3 \xB9\xDE\xB0\xD1 2           2DD   yes       yes\n");
    EXPECT_EQ(stored.err, "");
    EXPECT_EQ(stored.exitStatus, 0);
    const auto decoded = Run({"--disks", "-j", imagePath.string()});
    EXPECT_EQ(decoded.out,
              kBanner + "\n" + firstRows + "   3 ｹﾞｰﾑ 2           2DD   yes       yes\n");
    EXPECT_EQ(decoded.exitStatus, 0);
    EXPECT_TRUE(Written().empty());
}

TEST_F(Tevigrab, DisksOfAnImageWithoutDisksOrWithoutImage) {
    test_support::WriteBytes(imagePath, Bytes(687, 0));  // less than one disk header
    const auto none = Run({"--disks", imagePath.string()});
    EXPECT_EQ(none.out, kBanner + "\nno disks in " + imagePath.string() + "\n");
    EXPECT_EQ(none.exitStatus, 0);
    const std::string missing = (top / "missing.d88").string();
    const auto failed = Run({"--disks", missing});
    EXPECT_EQ(failed.out, kBanner + "error: Can't open " + missing + "\n");
    EXPECT_EQ(failed.exitStatus, 2);
}

// Every kind of run with standard output on a full device: one line on standard error,
// a status of at least 1, and the files still written.
TEST_F(Tevigrab, ListingThatCannotBeWrittenIsReportedOnStandardError) {
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    const std::string image = imagePath.string();
    test_support::RunOptions full;
    full.outputPath = "/dev/full";
    // The Windows C runtime writes each line at once and keeps no reason for the end.
    const std::string reason = test_support::TargetIsWindows() ? "" : ": No space left on device";
    const std::string message = "TEVIGRAB: error: the listing could not be written" + reason + "\n";
    const std::vector<std::pair<std::vector<std::string>, int>> runs = {
        {{"-l", image}, 1}, {{"--disks", image}, 1}, {{"--help"}, 1}, {{"-x", image}, 2},
        {{image}, 1},
    };
    for (const auto& [arguments, exitStatus] : runs) {
        SCOPED_TRACE(arguments.front());
        const auto result = Run(arguments, full);
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(result.exitStatus, exitStatus);
    }
    EXPECT_EQ(Written(), Stored(FirstDiskFiles("")));
}

TEST_F(Tevigrab, ReaderThatHasGoneEndsTheRunQuietly) {
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    test_support::RunOptions closed;
    closed.outputToClosedPipe = true;
    const auto result = Run({"-l", imagePath.string()}, closed);
    EXPECT_EQ(result.err, "");
    // Windows has no SIGPIPE: the run ends as for any output that could not be written.
    EXPECT_EQ(result.exitStatus, test_support::TargetIsWindows() ? 1 : 128 + SIGPIPE);
}

// A parent that had SIGPIPE ignored leaves it ignored: the writes fail with EPIPE instead,
// here part-way through a listing longer than the output buffer, and the run still ends
// without a word.
TEST_F(Tevigrab, ReaderThatHasGoneWithSigpipeIgnoredEndsTheRunQuietly) {
    std::vector<File> files;
    for (int i = 0; i < 300; ++i) files.push_back({"F" + std::to_string(i), "BIN", Pattern(10)});
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)}));
    test_support::RunOptions closed;
    closed.outputToClosedPipe = true;
    closed.sigpipeIgnored = true;
    const auto result = Run({"-l", imagePath.string()}, closed);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Written().empty());
}

TEST_F(Tevigrab, ListOnlyStillWarnsOfUnreadableBytes) {
    Disk disk = tevidos_writer::VolumeDisk(kFiles);
    disk.tracks[1].erase(disk.tracks[1].begin());  // the first 1,024 bytes of the data area
    const auto result = RunOn(disk, {"BIN"});
    test_support::TempDir other;
    const auto listed = test_support::Run(
        test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT), {"-l", imagePath.string(), "BIN"},
        other.Path());
    EXPECT_EQ(listed.out, kBanner + "\n" + "001 DATA.BIN     00000000-00000100 (256)\n" +
                              "warning: DATA.BIN: 256 of 256 bytes could not be read and are written "
                              "as zeros\n" +
                              "004 PROG.bin     000006DF-0001184F (70000)\n" +
                              "005 EMPTY.BIN    0001184F-0001184F (0)\n" + kComplete);
    EXPECT_EQ(listed.out, result.out);
    EXPECT_EQ(listed.exitStatus, 1);
    EXPECT_TRUE(other.Files().empty());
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
    for (int i = 0; i < 93; ++i) out += Line(i + 1, "F.DAT", static_cast<unsigned>(i), 1);
    return out + "warning: the directory is incomplete: record 94 could not be read\n" +
           DirectoryDamageWarning("B0, E0") + kComplete;
}

class DamagedImage : public Tevigrab, public testing::WithParamInterface<DamageCase> {};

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
        DamageCase{"damaged system sector",
                   Image(WithStatus(tevidos_writer::VolumeDisk(kThree), 0, 5, 0xA0)),
                   {"IMG"},
                   "\n" + kFirstLine + kSecondLine + kThirdLine + DirectoryDamageWarning("A0") +
                       kComplete,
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
TEST_F(Tevigrab, IncompleteCopyNeverReplacesAFileAlreadyThere) {
    Disk disk = ThreeWithDataStatuses({{4, 0xB0}});  // 1,024 of SECOND.BIN's bytes damaged
    disk.tracks[1].erase(disk.tracks[1].begin() + 1);  // FIRST.BIN's bytes 1024-2047 missing
    for (const char* name : {"FIRST.BIN", "SECOND.BIN"}) {
        test_support::WriteBytes(workDir / name, Pattern(4000, 9));
    }
    const auto result = RunOn(disk);
    EXPECT_EQ(result.out,
              kBanner + "\n" + kFirstLine +
                  "warning: FIRST.BIN: kept the existing file; the new copy would miss 1024 bytes\n" +
                  kSecondLine + kSecondDamaged + kThirdLine + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Written(), Stored(FileMap{{"FIRST.BIN", Pattern(4000, 9)},
                                        {"SECOND.BIN", kThree[1].contents},
                                        {"THIRD.TXT", kThree[2].contents}}));
}

}  // namespace
