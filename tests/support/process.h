// Runs a built program as a process, the way a user would, and collects what it did.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// What a finished process left behind.
struct ProcessResult {
    int exitStatus = -1;  // the exit code, or 128 + the signal that ended it
    std::string out;      // all of standard output
    std::string err;      // all of standard error, but for wine's message-box trace
    // The message boxes a Windows program showed, each as its title and its text on a line
    // of their own (see RunOptions::showsMessageBoxes); empty elsewhere.
    std::string messageBoxes;
    // Return was typed on the terminal (RunOptions::enterAfter) while the program still ran.
    bool waitedForEnter = false;
    // With a terminal: every byte it showed, as the program wrote it (a line end as the
    // terminal makes it, "\r\n").
    std::string shown;
};

// The text a program wrote into file, each line ending in a line feed alone, as Windows'
// text mode ends it in a carriage return too.
std::string ReadText(const std::filesystem::path& file);

// Which standard streams of a run are a terminal (a pseudo-terminal the runner holds).
enum class Terminal {
    kNone,            // standard input is empty, standard output a file
    kInput,           // standard input is the terminal, standard output still a file
    kInputAndOutput,  // both are the terminal: ProcessResult::out is what it showed
    kAllStreams,      // standard error too: ProcessResult::out is what it showed of all three
};

// Limits and surroundings of a run beyond its arguments.
struct RunOptions {
    long fileSizeLimit = -1;      // bytes a written file may reach (RLIMIT_FSIZE); -1 none
    long addressSpaceLimit = -1;  // bytes of memory the program may map (RLIMIT_AS); -1 none
    // When the tests run as root, whom permission bits do not stop, the child runs as the
    // user nobody (65534) instead; the folders and files it must reach need permissions
    // for that user (see TempDir::ShareWithAllUsers).
    bool unprivileged = false;
    // The groups the user nobody is a member of besides its own, when the child runs as it.
    std::vector<unsigned> nobodysGroups = {};
    int timeoutSeconds = 60;  // a run still going after this is killed, and Run throws
    // The program reports in message boxes. For the Windows build each box is read from the
    // X display in DISPLAY and wine's trace, then dismissed with Return (message_boxes.h);
    // elsewhere this changes nothing.
    bool showsMessageBoxes = false;
    // Standard output goes to this file (such as /dev/full) instead of into
    // ProcessResult::out, when not empty.
    std::string outputPath = {};
    // Standard output is a pipe whose reader has already gone.
    bool outputToClosedPipe = false;
    // The program starts with SIGPIPE ignored, as a parent that ignores it leaves it: a
    // write to a pipe whose reader has gone then fails with EPIPE instead of ending it.
    bool sigpipeIgnored = false;
    Terminal terminal = Terminal::kNone;
    // With a terminal: a moment (0.2 s) after it has shown this text, Return is typed on it,
    // if the program still runs.
    std::string enterAfter = {};
    // The program is the first process (PID 1) of a PID namespace of its own, as in a
    // container started without an init; see CanStartAsNamespaceInit.
    bool namespaceInit = false;
    // Variables set in the program's environment, each "NAME=value".
    std::vector<std::string> environment = {};
    // Standard input is a pipe through which a process of the runner's sends this file,
    // when not empty.
    std::string inputThroughPipe = {};
};

// True when this system lets the tests start a program as the first process of a new PID
// namespace (RunOptions::namespaceInit): root, or a user namespace that permits it.
bool CanStartAsNamespaceInit();

// True when the programs under test are the Windows build (TEST_TARGET_SYSTEM=Windows).
bool TargetIsWindows();

// The command that starts a program under test: the path in the environment variable
// variable if it is set, else builtPath; behind the runner prefix in TEST_RUNNER (such
// as "wine"), if that is set.
std::vector<std::string> ProgramCommand(const char* variable, const char* builtPath);

// A program under test that the test watches and signals while it runs (see Start). When
// it goes before Finish, a process still running is killed.
class RunningProcess {
  public:
    struct State;  // what the runner keeps of the process it started
    explicit RunningProcess(std::unique_ptr<State> started);
    RunningProcess(RunningProcess&&) noexcept;
    ~RunningProcess();

    // Stops the process where it stands and waits until it has stopped: true then, false
    // when it has ended instead.
    bool Pause();

    // Waits until the process stops itself (with SIGSTOP): true then, false when it ends
    // instead. Throws when it runs past the time limit of its options.
    bool WaitUntilStopped();

    // Waits until the process has written text on standard error: true then, false when it
    // ends first. Throws when it runs past the time limit of its options.
    bool WaitUntilSaid(const std::string& text);

    // Lets a paused or stopped process go on.
    void Resume();

    // Waits until the terminal of the process (RunOptions::terminal) has shown text: true
    // then, false when the process ends first. Throws when it runs past the time limit.
    bool WaitUntilShown(const std::string& text);

    // Sends the signal number to the process.
    void Signal(int number);

    // Waits until the process ends and collects what it did, as Run does. Throws when it
    // runs past the time limit of its options.
    ProcessResult Finish();

  private:
    std::unique_ptr<State> state;
};

// Starts command followed by arguments in workDir, as Run does, and returns at once.
RunningProcess Start(std::vector<std::string> command, const std::vector<std::string>& arguments,
                     const std::filesystem::path& workDir, const RunOptions& options = {});

// Runs command followed by arguments in workDir, with standard input empty (or the
// terminal), and waits. The Windows programs write text lines ending in CR LF, and a
// terminal shows every line so; they come back ending in LF.
ProcessResult Run(std::vector<std::string> command, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workDir, const RunOptions& options = {});

}  // namespace test_support
