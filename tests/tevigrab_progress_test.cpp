// TEVIGRAB end to end, the progress of a long run: on a terminal a line of the images done,
// the bytes read and the image being read, which never stays under another line nor at the
// end; nothing of it when standard error is no terminal, or with -q. A run is held at an
// image for as long as the test likes by a pipe that the test writes the image into.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;
using test_support::Terminal;

class TevigrabProgress : public TevigrabTest {
  protected:
    TevigrabProgress() {
        test_support::WriteBytes(workDir / "a.d88", kImage);
        test_support::WriteBytes(workDir / "b.d88", kImage);
        if (mkfifo((workDir / "pipe.d88").c_str(), 0600) != 0) ADD_FAILURE() << "no pipe";
    }

    void SetUp() override {
        // Wine draws the console on a terminal with moves of its own, and a pipe made here
        // is no Windows pipe.
        if (test_support::TargetIsWindows()) GTEST_SKIP() << "a Linux pipe and terminal";
    }

    // Writes the image into the pipe, which the run waits at.
    void FeedThePipe() {
        const int pipe = open((workDir / "pipe.d88").c_str(), O_WRONLY);
        ASSERT_GE(pipe, 0);
        EXPECT_EQ(write(pipe, kImage.data(), kImage.size()), static_cast<ssize_t>(kImage.size()));
        close(pipe);
    }

    // Runs over the three images, the pipe second, one at a time; the pipe is fed once the
    // terminal shows shownFirst, or with it empty a while after the run began, long after
    // a line would have shown.
    test_support::ProcessResult RunHeldAtThePipe(std::vector<std::string> options,
                                                 Terminal terminal, const std::string& shownFirst) {
        options.insert(options.end(), {"-x", "--jobs", "1", "a.d88", "pipe.d88", "b.d88"});
        test_support::RunOptions onTerminal;
        onTerminal.terminal = terminal;
        auto running = test_support::Start(Program(), options, workDir, onTerminal);
        if (shownFirst.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        } else {
            EXPECT_TRUE(running.WaitUntilShown(shownFirst));
        }
        FeedThePipe();
        return running.Finish();
    }

    // The same run with the pipe a file, standard output into a file.
    test_support::ProcessResult RunWithoutPipe(std::vector<std::string> options) {
        fs::remove(workDir / "pipe.d88");
        test_support::WriteBytes(workDir / "pipe.d88", kImage);
        options.insert(options.end(), {"-x", "--jobs", "1", "a.d88", "pipe.d88", "b.d88"});
        return Run(options);
    }

    const Bytes kImage = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
};

// What a terminal shows once text is written to it: each "\r" goes back to the start of its
// line, and what follows is written over what stood there; lines end in "\n", with the
// spaces at their ends taken away.
std::string Screen(const std::string& shown) {
    std::string screen;
    std::string line;
    std::size_t column = 0;
    const auto endLine = [&] {
        line.erase(line.find_last_not_of(' ') + 1);
        screen += line;
        line.clear();
        column = 0;
    };
    for (const char c : shown) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            endLine();
            screen += '\n';
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line += c;
            }
            ++column;
        }
    }
    endLine();
    return screen;
}

// Whenever the line is drawn, the next thing written goes back over it: no line end.
bool EveryLineIsTakenAway(const std::string& shown) {
    for (std::size_t at = shown.find("images done"); at != std::string::npos;
         at = shown.find("images done", at + 1)) {
        if (shown.find('\r', at) > shown.find('\n', at)) return false;
    }
    return true;
}

TEST_F(TevigrabProgress, ShownOnATerminalAndTakenAwayBeforeEveryOtherLine) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-l"}, {"-t"}, {"--json", "-l"}}) {
        SCOPED_TRACE(options.front());
        const auto shown = RunHeldAtThePipe(options, Terminal::kAllStreams, "1/3 images done, ");
        EXPECT_EQ(shown.exitStatus, 0);
        // The line names the image being read and counts the bytes of the one before.
        EXPECT_NE(shown.shown.find("\r1/3 images done, "), std::string::npos);
        EXPECT_NE(shown.shown.find(" read: pipe.d88"), std::string::npos);
        EXPECT_TRUE(EveryLineIsTakenAway(shown.shown)) << shown.shown;
        // Once it is taken away, the terminal shows what the run shows without it.
        const auto plain = RunWithoutPipe(options);
        EXPECT_EQ(Screen(shown.shown), Screen(plain.out + plain.err)) << shown.shown;
        fs::remove(workDir / "pipe.d88");
        ASSERT_EQ(mkfifo((workDir / "pipe.d88").c_str(), 0600), 0);
    }
}

// The files written with -x come as without the line.
TEST_F(TevigrabProgress, ShownWhileFilesAreWritten) {
    const auto shown = RunHeldAtThePipe({"-C", "out"}, Terminal::kAllStreams, "1/3 images done");
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_TRUE(EveryLineIsTakenAway(shown.shown)) << shown.shown;
    EXPECT_EQ(Screen(shown.shown).find("images done"), std::string::npos);
    const FileMap files = FirstDiskFiles("");
    for (const char* folder : {"out/a/", "out/pipe/", "out/b/"}) {
        for (const auto& [name, bytes] : files) {
            EXPECT_EQ(test_support::ReadBytes(workDir / (folder + name)), bytes) << folder << name;
        }
    }
}

// Standard output on the terminal and standard error not: no line; and none with -q.
TEST_F(TevigrabProgress, NeverWhenStandardErrorIsNoTerminalNorWhenQuiet) {
    const auto notOnError = RunHeldAtThePipe({"-l"}, Terminal::kInputAndOutput, "");
    EXPECT_EQ(notOnError.exitStatus, 0);
    EXPECT_EQ(notOnError.shown.find("images done"), std::string::npos);
    EXPECT_EQ(notOnError.err, "");

    fs::remove(workDir / "pipe.d88");
    ASSERT_EQ(mkfifo((workDir / "pipe.d88").c_str(), 0600), 0);
    const auto quiet = RunHeldAtThePipe({"-q", "-l"}, Terminal::kAllStreams, "");
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.shown.find("images done"), std::string::npos);
}

}  // namespace
