// TEVIGRAB end to end, its streams and signals: files onto standard output, images read from
// a pipe, a listing that cannot be written, a reader that goes away, and runs ended by a
// signal amid their files, with the listing of what was done kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabSignals = TevigrabTest;

// An interrupted run, into an empty folder or over older copies of every file: a signal
// whose default action ends a program is sent as the program makes one chosen call for the
// 151st file, F150.BIN. The run ends there, at its next step, however long the system keeps
// the thread that takes signals from running: the files before stay whole, that file is
// written only when the call came amid the step that puts it in place, nothing later is
// begun, and the status is 128 + the signal.
struct InterruptCase {
    const char* what;
    bool olderCopy;  // the folder holds an older copy of every file
    int signal;      // the signal sent
    // The call of F150.BIN's at which it is sent (as the race library names calls), and
    // whether that call is amid the step that puts the file in place, which then lands.
    const char* call;
    bool lands;
    // The program is the first process of a PID namespace, as in a container started
    // without an init: the system ignores there every signal left at its default action.
    bool namespaceInit = false;
};

void PrintTo(const InterruptCase& testCase, std::ostream* os) { *os << testCase.what; }

constexpr int kInterruptedFiles = 317;
constexpr int kInterruptedAt = 150;  // the file whose call the signal comes at

std::string InterruptedName(int i) {
    char name[sizeof "F-2147483648.BIN"];
    std::snprintf(name, sizeof name, "F%03d.BIN", i);
    return name;
}

// True when text is what an interrupted run says on standard error: that it was
// interrupted, and which file it was writing, if any.
bool IsInterruptNotice(const std::string& text) {
    static const std::regex notice("TEVIGRAB: interrupted(; F[0-9]{3}\\.BIN was not written)?\n");
    return std::regex_match(text, notice);
}

class InterruptedRun : public TevigrabTest, public testing::WithParamInterface<InterruptCase> {
  protected:
    void SetUp() override {
        TevigrabTest::SetUp();
        // A full directory of 317 files.
        std::vector<File> files;
        for (int i = 0; i < kInterruptedFiles; ++i) {
            const std::string name = InterruptedName(i);
            files.push_back(
                {name.substr(0, 4), "BIN", Pattern(4448, static_cast<std::uint8_t>(i))});
            newer[name] = files.back().contents;
            older[name] = Pattern(4000, static_cast<std::uint8_t>(i + 1));
        }
        test_support::WriteBytes(imagePath,
                                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)}));
    }

    // Makes the folder afresh, with an older copy of every file if the case asks so.
    void FreshFolder() const {
        fs::remove_all(workDir);
        fs::create_directory(workDir);
        if (GetParam().olderCopy) {
            for (const auto& [name, bytes] : older) test_support::WriteBytes(workDir / name, bytes);
        }
    }

    // The files that hold their new bytes, or nothing when a name the disk does not give
    // stands in the folder.
    std::optional<std::set<std::string>> Finished() const {
        std::set<std::string> finished;
        for (const auto& entry : fs::directory_iterator(workDir)) {
            if (entry.path().filename() == kTurnEntry) continue;
            const auto file = newer.find(entry.path().filename().string());
            if (file == newer.end()) return std::nullopt;
            if (test_support::ReadBytes(entry.path()) == file->second) finished.insert(file->first);
        }
        return finished;
    }

    // Windows ends a program at Ctrl+C with STATUS_CONTROL_C_EXIT; its exit status keeps the
    // low byte.
    int InterruptedStatus() const {
        return test_support::TargetIsWindows() ? static_cast<int>(0xC000013A & 0xFF)
                                               : 128 + GetParam().signal;
    }

    FileMap newer;
    FileMap older;
};

TEST_P(InterruptedRun, EndsAtItsNextStep) {
    const InterruptCase& test = GetParam();
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the signal is sent through the C library of the Linux build";
    }
    if (test.namespaceInit && !test_support::CanStartAsNamespaceInit()) {
        GTEST_SKIP() << "this system lets the tests make no PID namespace";
    }
    test_support::RunOptions options;
    options.namespaceInit = test.namespaceInit;
    options.environment =
        RaceEnvironment(std::string(test.call) + " " + InterruptedName(kInterruptedAt) +
                        " signal-" + std::to_string(test.signal));
    FreshFolder();
    const auto result = Run({imagePath.string()}, options);
    EXPECT_EQ(result.exitStatus, InterruptedStatus());
    EXPECT_EQ(result.err, test.lands ? "TEVIGRAB: interrupted\n"
                                     : "TEVIGRAB: interrupted; " + InterruptedName(kInterruptedAt) +
                                           " was not written\n");
    FileMap left;
    const int whole = kInterruptedAt + (test.lands ? 1 : 0);
    for (int i = 0; i < kInterruptedFiles; ++i) {
        const std::string name = InterruptedName(i);
        if (i < whole) {
            left[name] = newer.at(name);
        } else if (test.olderCopy) {
            left[name] = older.at(name);
        }
    }
    EXPECT_EQ(Written(), Stored(left));
}

// The same under a real Ctrl+C, where the signal cannot be sent at a chosen call: the
// program is paused again and again until it is caught amid its files, and then sent the
// signal. Afterwards every name holds its new bytes whole, or what it held before; the
// files finished before stay, and nothing else is left.
TEST_P(InterruptedRun, LeavesOnlyWholeFiles) {
    const InterruptCase& test = GetParam();
    if (!test_support::TargetIsWindows()) {
        GTEST_SKIP() << "EndsAtItsNextStep sends the signal at a chosen call";
    }
    if (test.signal != SIGINT) {
        GTEST_SKIP() << "wine turns only SIGINT into a console event (Ctrl+C)";
    }
    if (test.namespaceInit) GTEST_SKIP() << "a PID namespace's first process would be wine's own";
    constexpr int kRuns = 20;
    for (int run = 0; run < kRuns; ++run) {
        FreshFolder();
        auto running =
            test_support::Start(test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT),
                                {imagePath.string()}, workDir);
        std::set<std::string> finished;
        bool caught = false;
        while (!caught && running.Pause()) {
            // Amid its files: some hold their new bytes and some do not yet, or a file is
            // under a name of the program's own.
            const std::optional<std::set<std::string>> whole = Finished();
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

        EXPECT_EQ(result.exitStatus, InterruptedStatus());
        EXPECT_TRUE(IsInterruptNotice(result.err)) << result.err;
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

// The calls: "write" while a new file is written, outside any step; "openat" as it is
// made, amid the step that makes and records it; "fstatat" as the name is looked at
// before a replacement, outside any step; "renameat2" amid the step that swaps the new copy
// into place, which lands it.
INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedRun,
    testing::Values(
        InterruptCase{"SIGINT into an empty folder", false, SIGINT, "write", false},
        InterruptCase{"SIGINT over older copies", true, SIGINT, "fstatat", false},
        InterruptCase{"SIGTERM over older copies", true, SIGTERM, "renameat2", true},
        InterruptCase{"SIGUSR1 over older copies", true, SIGUSR1, "fstatat", false},
        InterruptCase{"SIGALRM into an empty folder", false, SIGALRM, "openat", false},
        InterruptCase{"SIGINT to a PID namespace's first process", true, SIGINT, "fstatat", false,
                      true},
        InterruptCase{"SIGHUP into an empty folder", false, SIGHUP, "write", false},
        InterruptCase{"SIGIO over older copies", true, SIGIO, "renameat2", true},
        InterruptCase{"SIGPWR over older copies", true, SIGPWR, "fstatat", false},
        InterruptCase{"SIGSTKFLT into an empty folder", false, SIGSTKFLT, "openat", false},
        InterruptCase{"first real-time signal over older copies", true, SIGRTMIN, "fstatat", false},
        InterruptCase{"last real-time signal into an empty folder", false, SIGRTMAX, "write",
                      false},
        InterruptCase{"SIGSYS over older copies", true, SIGSYS, "renameat2", true},
        InterruptCase{"SIGTRAP into an empty folder", false, SIGTRAP, "write", false},
        InterruptCase{"SIGABRT over older copies", true, SIGABRT, "fstatat", false},
        InterruptCase{"SIGBUS into an empty folder", false, SIGBUS, "openat", false},
        InterruptCase{"SIGSEGV over older copies", true, SIGSEGV, "fstatat", false}),
    test_support::ByWhat());

// With -x the interrupted line names the file inside the folder it was going into, as
// several jobs may be writing files of one name into folders of their own.
TEST_F(TevigrabSignals, InterruptedCollectionNamesTheFileWithItsFolder) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the signal is sent through the C library of the Linux build";
    }
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    test_support::RunOptions options;
    options.environment = RaceEnvironment("write MYFILE.TXT signal-" + std::to_string(SIGTERM));
    const auto result = Run({"-x", "-C", "out", imagePath.string()}, options);
    EXPECT_EQ(result.err, "TEVIGRAB: interrupted; out/image/MYFILE.TXT was not written\n");
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    EXPECT_EQ(Written(), Stored({{"out/image/DATA.BIN", kFiles[0].contents}}));
}

// Every kind of run with standard output on a full device: one line on standard error,
// a status of at least 1, and the files still written.
TEST_F(TevigrabSignals, ListingThatCannotBeWrittenIsReportedOnStandardError) {
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    const std::string image = imagePath.string();
    test_support::RunOptions full;
    full.outputPath = "/dev/full";
    const std::string message =
        "TEVIGRAB: error: the listing could not be written: " + Reason(ENOSPC, "Disk full.") + "\n";
    const std::vector<std::pair<std::vector<std::string>, int>> runs = {
        {{"-l", image}, 1}, {{"--disks", image}, 1}, {{"--help"}, 1}, {{"-z", image}, 2},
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

TEST_F(TevigrabSignals, ReaderThatHasGoneEndsTheRunQuietly) {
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
TEST_F(TevigrabSignals, ReaderThatHasGoneWithSigpipeIgnoredEndsTheRunQuietly) {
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

// With -O the files' bytes go onto standard output, one after another in directory order,
// the report onto standard error, and nothing is made in the folder.
TEST_F(TevigrabSignals, FilesGoOntoStandardOutputAndTheReportOntoStandardError) {
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    const auto all = Run({"-O", imagePath.string()});
    std::string bytes;
    for (const File& file : kFiles) bytes.append(file.contents.begin(), file.contents.end());
    EXPECT_EQ(all.out, bytes);
    EXPECT_EQ(all.err, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(all.exitStatus, 0);

    const auto one = Run({"--to-stdout", "-m", "MYFILE.TXT", imagePath.string()});
    EXPECT_EQ(one.out, std::string(kFiles[1].contents.begin(), kFiles[1].contents.end()));
    EXPECT_EQ(one.err, kBanner + "\n" + Line(2, "MYFILE.TXT", 256, 1500) + kComplete);
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_TRUE(Written().empty());
}

// An image that cannot be read at offsets, sent through a pipe as standard input ("-" or
// /dev/stdin): every kind of run reads it as it reads a file.
struct PipeCase {
    const char* what;
    Bytes image;
    std::vector<std::string> arguments;  // "-" for the image
    std::string out;                     // after the banner
    int exitStatus;
    FileMap files;
    bool posixOnly = false;  // /dev/stdin is a name of POSIX systems
};

void PrintTo(const PipeCase& testCase, std::ostream* os) { *os << testCase.what; }

class ImageThroughAPipe : public TevigrabTest, public testing::WithParamInterface<PipeCase> {};

TEST_P(ImageThroughAPipe, ReadsAsAFile) {
    if (GetParam().posixOnly && test_support::TargetIsWindows()) {
        GTEST_SKIP() << "/dev/stdin is a name of POSIX systems";
    }
    test_support::WriteBytes(imagePath, GetParam().image);
    test_support::RunOptions piped;
    piped.inputThroughPipe = imagePath.string();
    const auto result = Run(GetParam().arguments, piped);
    EXPECT_EQ(result.out, kBanner + GetParam().out);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_EQ(Written(), Stored(GetParam().files));
}

const Bytes kTwoDisks = d88_writer::ImageBytes(
    {tevidos_writer::VolumeDisk(kFiles), tevidos_writer::VolumeDisk(kSecondDisk)});

Bytes WithMissingFirstSector() {
    Disk disk = tevidos_writer::VolumeDisk(kFiles);
    disk.tracks[1].erase(disk.tracks[1].begin());  // the first 1,024 bytes of the data area
    return d88_writer::ImageBytes({disk});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ImageThroughAPipe,
    testing::Values(
        PipeCase{"list", kTwoDisks, {"-l", "-"}, "\n" + kFirstListing + kComplete, 0, {}},
        PipeCase{"extract",
                 kTwoDisks,
                 {"-", "BIN"},
                 "\n" + kBinListing + kComplete,
                 0,
                 {{"DATA.BIN", kFiles[0].contents},
                  {"PROG.bin", kFiles[3].contents},
                  {"EMPTY.BIN", {}}}},
        PipeCase{"second disk",
                 kTwoDisks,
                 {"-d", "1", "-"},
                 "\n" + kSecondListing + kComplete,
                 0,
                 {{"SECOND.DAT", kSecondDisk[0].contents}}},
        PipeCase{"disks",
                 kTwoDisks,
                 {"--disks", "-"},
                 "\n" + kDiskHeader + "   0 TEVI-DOS         2HD   no        yes      1338289\n" +
                     "   1 TEVI-DOS         2HD   no        yes      1409748\n",
                 0,
                 {}},
        PipeCase{"damaged image",
                 WithMissingFirstSector(),
                 {"-l", "-", "BIN"},
                 "\n" + Line(1, "DATA.BIN", 0, 256) +
                     "warning: DATA.BIN: 256 of 256 bytes could not be read and are written as "
                     "zeros\n" +
                     Line(4, "PROG.bin", 1759, 70000) + Line(5, "EMPTY.BIN", 71759, 0) + kComplete,
                 1,
                 {}},
        PipeCase{"standard input by its name",
                 kTwoDisks,
                 {"-l", "/dev/stdin"},
                 "\n" + kFirstListing + kComplete,
                 0,
                 {},
                 true}),
    test_support::ByWhat());

// A pipe's bytes are held in memory: one that gives more than an image may have is refused.
TEST_F(TevigrabSignals, ImageThroughAPipeLongerThan128MiBIsRefused) {
    {
        std::FILE* sparse = std::fopen(imagePath.c_str(), "wb");
        ASSERT_NE(sparse, nullptr);
        std::fseek(sparse, 129L * 1024 * 1024, SEEK_SET);
        std::fputc(0, sparse);
        std::fclose(sparse);
    }
    test_support::RunOptions piped;
    piped.inputThroughPipe = imagePath.string();
    const auto result = Run({"-l", "-"}, piped);
    EXPECT_EQ(result.out, kBanner + "error: -: an image read from a pipe may be at most 128 MiB\n");
    EXPECT_EQ(result.exitStatus, 2);
}

// A run that writes no file says so too when it is interrupted.
TEST_F(TevigrabSignals, InterruptedListingSaysSo) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the interrupt is sent through the C library of the Linux build";
    }
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    test_support::RunOptions options;
    options.environment = RaceEnvironment("open */image.d88 interrupt");
    const auto result = Run({"-l", imagePath.string()}, options);
    EXPECT_EQ(result.err, "TEVIGRAB: interrupted\n");
    EXPECT_EQ(result.exitStatus, 128 + SIGINT);
}

// With standard output in a file, a run interrupted amid its files leaves the listing of
// every file it finished there.
TEST_F(TevigrabSignals, InterruptedRunLeavesTheListingOfItsFinishedFiles) {
    std::vector<File> files;
    for (int i = 0; i < 317; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "F%03d", i);
        files.push_back({name, "BIN", Pattern(4448, static_cast<std::uint8_t>(i))});
    }
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)}));
    const fs::path log = top / "log.txt";
    test_support::RunOptions logged;
    logged.outputPath = log.string();
    for (int run = 0; run < 20; ++run) {
        fs::remove_all(workDir);
        fs::create_directory(workDir);
        auto running = test_support::Start(Program(), {imagePath.string()}, workDir, logged);
        bool caught = false;
        while (!caught && running.Pause()) {
            caught = std::any_of(fs::directory_iterator(workDir), fs::directory_iterator(),
                                 [](const fs::directory_entry& entry) {
                                     return entry.path().filename() != kTurnEntry;
                                 });
            if (caught) running.Signal(SIGINT);
            running.Resume();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        running.Finish();
        if (!caught) continue;
        const std::string text = test_support::ReadText(log);
        for (const auto& [name, bytes] : Written()) {
            if (name == "../log.txt") continue;
            const int number = std::stoi(name.substr(1, 3)) + 1;
            EXPECT_NE(
                text.find(Line(number, name, 4448u * static_cast<unsigned>(number - 1), 4448)),
                std::string::npos)
                << name << " was written, but its line is not in the listing";
        }
        return;
    }
    FAIL() << "no run out of 20 was caught amid its files";
}

}  // namespace
