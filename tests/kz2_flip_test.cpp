// KZ2_Flip run as a process on archives built in a fresh folder: its message, its exit
// status and every file afterwards, byte for byte. The Windows build shows real message
// boxes, which the runner reads and dismisses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/kz2_writer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::ProcessResult;
using test_support::TempDir;
using Files = std::map<std::string, Bytes>;
using kz2_writer::Archive;
using kz2_writer::Entry;

constexpr char kNoFile[] = "ファイルが指定されていません";
constexpr char kWrongFile[] = "ファイルが違います";
constexpr char kNoTarget[] = "対象ファイルがないため処理を中止しました";
constexpr char kFinished[] = "処理が終了しました";
constexpr char kError[] = "なんかエラーがおきました・・・";

// The one box with message under the program's title, as the runner reports boxes.
std::string Box(const char* message) { return std::string("KZ2暗号化ツール\n") + message + "\n"; }

// Everything the run showed: the POSIX program prints its box on standard output, the
// runner reads the Windows program's boxes from the display. Either way nothing else may
// appear; on standard error only, on POSIX systems, why the run failed: reason, the line
// after "KZ2_Flip: ".
void ExpectShown(const ProcessResult& result, const char* message, const std::string& reason = "") {
    EXPECT_EQ(result.out + result.messageBoxes, Box(message));
    EXPECT_EQ(result.err, reason.empty() || test_support::TargetIsWindows()
                              ? ""
                              : "KZ2_Flip: " + reason + "\n");
}

ProcessResult Flip(const std::vector<std::string>& arguments, const fs::path& folder,
                   test_support::RunOptions options = {}) {
    options.showsMessageBoxes = true;
    return test_support::Run(test_support::ProgramCommand("KZ2FLIP_PROGRAM", KZ2FLIP_BUILT),
                             arguments, folder, options);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes Filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

Bytes Complemented(Bytes bytes) {
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(~byte);
    return bytes;
}

Bytes WithByte(Bytes bytes, std::size_t offset, std::uint8_t value) {
    bytes.at(offset) = value;
    return bytes;
}

const Bytes kTwoZeroEntries = Archive(2, 16, Filled(40, 0x00));
const Bytes kTwoScrambledEntries = Archive(2, 16, Filled(40, 0xFF));
const Bytes kPartialSignature = WithByte(kTwoZeroEntries, 2, 'x');
const Bytes kNoEntries = WithByte(kTwoZeroEntries, 8, 0);
const Bytes kShorterThanTheHeader = {'K', 'Z', '2', 1, 1, 1, 1, 1};
const Bytes kOneEntryIn19Bytes = Archive(1, 0, Filled(10, 0x00));
const Bytes kOneEntryIn20Bytes = Archive(1, 0, Filled(11, 0x00));
const Bytes kSecondMarkerOnly = Archive(1, 16, Entry(false, 0x00, 0x05));
const Bytes kSecondMarkerOnlyScrambled = Archive(1, 16, Entry(true, 0xFF, 0x05));
const Bytes kFirstMarkerOnly = Archive(1, 16, Entry(false, 0x10, 0x00));
const Bytes kFirstMarkerOnlyScrambled = Archive(1, 16, Entry(true, 0xEF, 0xFF));

// The systems a case holds on. The argument words reach the POSIX program as they are,
// but the Windows one as a command line that wine builds from them: each word that is empty
// or holds a blank in double quotes, each double quote in a word escaped with a backslash.
enum class On { kBoth, kPosix, kWindows };

struct FlipCase {
    const char* name;
    Files before;  // the folder's files before the first run
    std::vector<std::string> arguments;
    int runs;
    const char* message;  // shown by every run
    int exitStatus;
    Files after;  // every file in the folder after the last run
    On on = On::kBoth;
    const char* reason = "";  // on standard error after "KZ2_Flip: ", on POSIX systems
};

// Names the case in test listings in place of its bytes.
void PrintTo(const FlipCase& testCase, std::ostream* out) { *out << testCase.name; }

class Kz2FlipTest : public ::testing::TestWithParam<FlipCase> {};

TEST_P(Kz2FlipTest, ShowsOneMessageAndRewritesOnlyTheDirectory) {
    const FlipCase& c = GetParam();
    if (c.on == On::kPosix && test_support::TargetIsWindows()) {
        GTEST_SKIP() << "about argument words, which reach a Windows program quoted by wine";
    }
    if (c.on == On::kWindows && !test_support::TargetIsWindows()) {
        GTEST_SKIP() << "about the command line that wine builds for a Windows program";
    }
    TempDir folder;
    for (const auto& [name, bytes] : c.before) test_support::WriteBytes(folder / name, bytes);

    for (int run = 1; run <= c.runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ProcessResult result = Flip(c.arguments, folder.Path());
        ExpectShown(result, c.message, c.reason);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
    }
    EXPECT_EQ(folder.Files(), c.after);
}

// One case in two lines: its name and the files before; the arguments, the number of runs,
// the message, the exit status, the files after and the systems, if not both.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Archives, Kz2FlipTest, ::testing::Values(
    FlipCase{"NoArgument", {{"archive.kz2", kTwoZeroEntries}},
             {}, 1, kNoFile, 1, {{"archive.kz2", kTwoZeroEntries}}},
    FlipCase{"TwoZeroEntries", {{"archive.kz2", kTwoZeroEntries}},
             {"archive.kz2"}, 1, kFinished, 0, {{"archive.kz2", kTwoScrambledEntries}}},
    FlipCase{"TwoZeroEntriesTwice", {{"archive.kz2", kTwoZeroEntries}},
             {"archive.kz2"}, 2, kFinished, 0, {{"archive.kz2", kTwoScrambledEntries}}},
    // Nothing left to scramble: the directory is written back as it was, and that finishes.
    FlipCase{"EveryEntryAlreadyScrambled", {{"archive.kz2", kTwoScrambledEntries}},
             {"archive.kz2"}, 1, kFinished, 0, {{"archive.kz2", kTwoScrambledEntries}}},
    FlipCase{"QuotedPath", {{"archive.kz2", kTwoZeroEntries}},
             {"\"archive.kz2\""}, 1, kFinished, 0, {{"archive.kz2", kTwoScrambledEntries}}, On::kPosix},
    FlipCase{"SpacesAsSeveralWords", {{"my file.kz2", kTwoZeroEntries}},
             {"my", "file.kz2"}, 1, kFinished, 0, {{"my file.kz2", kTwoScrambledEntries}}},
    FlipCase{"SpacesInOneQuotedWord", {{"my file.kz2", kTwoZeroEntries}},
             {"\"my file.kz2\""}, 1, kFinished, 0, {{"my file.kz2", kTwoScrambledEntries}}, On::kPosix},
    // On Windows the command line holds the path in double quotes, as Explorer passes it.
    FlipCase{"SpacesInOneWord", {{"my file.kz2", kTwoZeroEntries}},
             {"my file.kz2"}, 1, kFinished, 0, {{"my file.kz2", kTwoScrambledEntries}}},
    FlipCase{"QuotesAcrossWords", {{"my file.kz2", kTwoZeroEntries}},
             {"\"my", "fi\"le.kz2\""}, 1, kFinished, 0, {{"my file.kz2", kTwoScrambledEntries}}, On::kPosix},
    FlipCase{"BeyondAscii", {{"書庫 𝄞.kz2", kTwoZeroEntries}},
             {"書庫 𝄞.kz2"}, 1, kFinished, 0, {{"書庫 𝄞.kz2", kTwoScrambledEntries}}},
    FlipCase{"MissingPathIsNotCreated", {},
             {"missing.kz2"}, 1, kWrongFile, 1, {}},
    FlipCase{"MissingFolderIsNotCreated", {},
             {"missing/archive.kz2"}, 1, kWrongFile, 1, {}},
    FlipCase{"EmptyFile", {{"archive.kz2", {}}},
             {"archive.kz2"}, 1, kWrongFile, 1, {{"archive.kz2", {}}}},
    FlipCase{"OnlyQuotes", {{"archive.kz2", kTwoZeroEntries}},
             {"\"\"\""}, 1, kError, 1, {{"archive.kz2", kTwoZeroEntries}}, On::kPosix,
             "the path is empty once its quotes are removed"},
    // An empty word adds nothing to the POSIX argument text, but two double quotes to the
    // Windows command line.
    FlipCase{"EmptyWordIsNoText", {{"archive.kz2", kTwoZeroEntries}},
             {""}, 1, kNoFile, 1, {{"archive.kz2", kTwoZeroEntries}}, On::kPosix},
    FlipCase{"EmptyWordIsTwoQuotes", {{"archive.kz2", kTwoZeroEntries}},
             {""}, 1, kError, 1, {{"archive.kz2", kTwoZeroEntries}}, On::kWindows},
    FlipCase{"PartialSignature", {{"archive.kz2", kPartialSignature}},
             {"archive.kz2"}, 1, kWrongFile, 1, {{"archive.kz2", kPartialSignature}}},
    FlipCase{"NoEntries", {{"archive.kz2", kNoEntries}},
             {"archive.kz2"}, 1, kNoTarget, 1, {{"archive.kz2", kNoEntries}}},
    FlipCase{"ShorterThanTheHeader", {{"archive.kz2", kShorterThanTheHeader}},
             {"archive.kz2"}, 1, kNoTarget, 1, {{"archive.kz2", kShorterThanTheHeader}}},
    FlipCase{"OneEntryIn19Bytes", {{"archive.kz2", kOneEntryIn19Bytes}},
             {"archive.kz2"}, 1, kError, 1, {{"archive.kz2", kOneEntryIn19Bytes}}, On::kBoth,
             "archive.kz2: the file is 19 bytes, shorter than its directory of 20 bytes"},
    // Windows' program takes no options: what follows its name is the path.
    FlipCase{"HelpIsAPathOnWindows", {},
             {"--help"}, 1, kWrongFile, 1, {}, On::kWindows},
    FlipCase{"FileNamedLikeAnOption", {{"--help", kTwoZeroEntries}},
             {"./--help"}, 1, kFinished, 0, {{"--help", kTwoScrambledEntries}}},
    FlipCase{"OneEntryIn20Bytes", {{"archive.kz2", kOneEntryIn20Bytes}},
             {"archive.kz2"}, 1, kFinished, 0, {{"archive.kz2", Complemented(kOneEntryIn20Bytes)}}},
    FlipCase{"MarkerSecondByteOnly", {{"archive.kz2", kSecondMarkerOnly}},
             {"archive.kz2"}, 1, kFinished, 0, {{"archive.kz2", kSecondMarkerOnlyScrambled}}},
    FlipCase{"MarkerFirstByteOnly", {{"archive.kz2", kFirstMarkerOnly}},
             {"archive.kz2"}, 1, kFinished, 0, {{"archive.kz2", kFirstMarkerOnlyScrambled}}}),
    [](const ::testing::TestParamInfo<FlipCase>& testCase) {
        return std::string(testCase.param.name);
    });
// clang-format on

// Archives named like the devices of Windows (as WSL, Samba or an archiver can leave them
// on a disk) are the files of those names, named alone, inside a folder, or on Windows in
// the literal form, which is taken as it stands: none is opened as the device, which would
// wait for ever, take the console or read nothing.
TEST(Kz2FlipDeviceNames, ArchivesNamedLikeDevicesAreTheirFiles) {
    for (const std::string device : {"AUX", "COM1", "CON", "CONIN$", "LPT1", "NUL"}) {
        SCOPED_TRACE(device);
        TempDir folder;
        const std::string name = device + ".kz2";
        fs::create_directories(folder / "c3");
        fs::create_directories(folder / "full");
        // Each path and the file it names, from the folder the run starts in.
        std::vector<std::pair<std::string, std::string>> ways = {{name, name},
                                                                 {"c3/" + name, "c3/" + name}};
        if (test_support::TargetIsWindows()) {
            std::string literal = "\\\\?\\Z:" + (folder / "full" / name).string();
            for (char& c : literal) c = c == '/' ? '\\' : c;
            ways.emplace_back(literal, "full/" + name);
        }
        Files after;
        for (const auto& [path, file] : ways) {
            SCOPED_TRACE(path);
            test_support::WriteBytes(folder / file, kTwoZeroEntries);
            const ProcessResult result = Flip({path}, folder.Path());
            ExpectShown(result, kFinished);
            EXPECT_EQ(result.exitStatus, 0);
            after[file] = kTwoScrambledEntries;
        }
        EXPECT_EQ(folder.Files(), after);
    }
}

// KZ2_Flip typed at a terminal on Linux: it waits for Enter only where someone can see
// its message and the line that says so.
class Kz2FlipTerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test_support::TargetIsWindows()) {
            GTEST_SKIP()
                << "the Windows program shows a message box, which waits for its OK button";
        }
        test_support::WriteBytes(folder / "archive.kz2", kTwoZeroEntries);
    }

    TempDir folder;
};

constexpr char kPressEnter[] = "Enterキーを押すと終了します\n";

// "KZ2_Flip nope.kz2 > log.txt" at a terminal: the message goes to the file, and nobody
// would know to press Enter.
TEST_F(Kz2FlipTerminalTest, OutputElsewhereEndsAtOnce) {
    test_support::RunOptions atTerminal;
    atTerminal.terminal = test_support::Terminal::kInput;
    atTerminal.timeoutSeconds = 10;
    const ProcessResult result = Flip({"nope.kz2"}, folder.Path(), atTerminal);
    ExpectShown(result, kWrongFile);
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(Kz2FlipTerminalTest, BothAtTheTerminalWaitForEnter) {
    test_support::RunOptions atTerminal;
    atTerminal.terminal = test_support::Terminal::kInputAndOutput;
    atTerminal.enterAfter = kPressEnter;
    atTerminal.timeoutSeconds = 10;
    const ProcessResult result = Flip({"archive.kz2"}, folder.Path(), atTerminal);
    EXPECT_TRUE(result.waitedForEnter);
    // The terminal echoes the Enter typed.
    EXPECT_EQ(result.out, Box(kFinished) + kPressEnter + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(folder.Files(), (Files{{"archive.kz2", kTwoScrambledEntries}}));
}

// "KZ2_Flip --help" and "--version" on POSIX systems, as commands there answer them.
TEST(Kz2FlipCommandLine, AnswersHelpAndVersionOnPosix) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "the Windows program takes no options";
    TempDir folder;
    const ProcessResult help = Flip({"--help"}, folder.Path());
    EXPECT_EQ(
        help.out,
        "Usage: KZ2_Flip <archive.kz2>\n"
        "  Scrambles the directory at the end of a KZ2 archive in place: every entry not yet\n"
        "  scrambled has its bytes complemented, and the outcome is shown as a message. The\n"
        "  whole text after the program's name is the path, with every double quote removed;\n"
        "  a file named --help or --version is given as ./--help.\n"
        "  --help     show this help\n"
        "  --version  show the version\n"
        "  Exit status: 0 the directory was written back (also when every entry was already\n"
        "  scrambled), 1 any other message.\n");
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.exitStatus, 0);
    const ProcessResult version = Flip({"--version"}, folder.Path());
    EXPECT_EQ(version.out, "KZ2_Flip " PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.exitStatus, 0);
    // Beside more words it is a path, as every argument is.
    ExpectShown(Flip({"--help", "me"}, folder.Path()), kWrongFile);
    EXPECT_TRUE(folder.Files().empty());
}

// Archives the program opens, or tries to write, where the system says no.
class Kz2FlipFileTest : public ::testing::Test {
  protected:
    // Runs the program on the archive and expects the error message, the system's reason on
    // POSIX systems, and status 1.
    void ExpectError(int reason, const test_support::RunOptions& options = {}) {
        const ProcessResult result = Flip({"archive.kz2"}, folder.Path(), options);
        ExpectShown(result, kError, std::string("archive.kz2: ") + std::strerror(reason));
        EXPECT_EQ(result.exitStatus, 1);
    }

    TempDir folder;
    const fs::path archive = folder / "archive.kz2";
    // Large enough that a file size limit can fall inside the body or the directory.
    const Bytes longArchive = Archive(2, 1000, Filled(40, 0x00));
};

TEST_F(Kz2FlipFileTest, FolderInPlaceOfTheArchive) {
    fs::create_directory(archive);
    ExpectError(EISDIR);
    EXPECT_TRUE(fs::is_directory(archive));
}

TEST_F(Kz2FlipFileTest, ReadOnlyArchive) {
    if (test_support::TargetIsWindows() && geteuid() == 0) {
        GTEST_SKIP() << "wine run as root opens read-only files for writing, and its prefix "
                        "serves no other user";
    }
    test_support::WriteBytes(archive, kTwoZeroEntries);
    fs::permissions(archive,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Permission bits bind only a user other than root.
    folder.ShareWithAllUsers();
    test_support::RunOptions unprivileged;
    unprivileged.unprivileged = true;
    ExpectError(EACCES, unprivileged);
    EXPECT_EQ(folder.Files(), (Files{{"archive.kz2", kTwoZeroEntries}}));
}

// The file size limit lies before the directory, so the system refuses the write whole.
TEST_F(Kz2FlipFileTest, RefusedWrite) {
    test_support::WriteBytes(archive, longArchive);
    ExpectError(EFBIG, {512});
    EXPECT_EQ(folder.Files(), (Files{{"archive.kz2", longArchive}}));
}

// The file size limit lies inside the directory, so the system writes only part of it.
TEST_F(Kz2FlipFileTest, ShortWrite) {
    test_support::WriteBytes(archive, longArchive);
    ExpectError(EFBIG, {static_cast<long>(longArchive.size()) - 10});
}

// Bytes from offset on in a file too large to read whole.
Bytes ReadPart(const fs::path& file, std::uint64_t offset, std::size_t size) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    Bytes bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The directory starts 5 bytes past 4 GiB, where an offset cut to 32 bits would point at
// the header.
TEST_F(Kz2FlipFileTest, ArchiveBeyondFourGiB) {
    const std::uint64_t length = (std::uint64_t{1} << 32) + 45;
    const Bytes header = {'K', 'Z', '2', 'a', 'b', 'c', 'd', 'e', 2};
    test_support::WriteBytes(archive, header);
    fs::resize_file(archive, length);

    const ProcessResult result = Flip({"archive.kz2"}, folder.Path());
    ExpectShown(result, kFinished);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(fs::file_size(archive), length);
    EXPECT_EQ(ReadPart(archive, 0, 64), Join({header, Filled(55, 0x00)}));
    EXPECT_EQ(ReadPart(archive, length - 64, 64), Join({Filled(24, 0x00), Filled(40, 0xFF)}));
}

}  // namespace
