// Process runs with fork and exec, bounded in time; outputs go through files, so no pipe can
// fill up.
#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/message_boxes.h"
#include "tests/support/temp_dir.h"

namespace test_support {
namespace {

std::string WithoutCarriageReturns(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

// What a terminal shows of text: its control sequences (ESC [ ... letter) taken out, a move
// of the cursor to the right ("ESC [ n C") as the n spaces it steps over. Wine draws a
// console on a terminal so, character by character.
std::string TerminalText(const std::string& text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\x1B' || at + 1 >= text.size() || text[at + 1] != '[') {
            shown += text[at];
            continue;
        }
        std::size_t end = at + 2;
        while (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        if (end < text.size() && text[end] == 'C') {
            const std::string count = text.substr(at + 2, end - at - 2);
            shown.append(count.empty() ? 1 : static_cast<std::size_t>(std::stoi(count)), ' ');
        }
        at = end;
    }
    return shown;
}

// A pseudo-terminal: the runner's side, and the side the program's streams are put on.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        if (openpty(&runnerSide, &programSide, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        fcntl(runnerSide, F_SETFL, fcntl(runnerSide, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() {
        close(runnerSide);
        CloseProgramSide();
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int ProgramSide() const { return programSide; }
    int RunnerSide() const { return runnerSide; }

    // In the runner once the program holds its side: the terminal then ends with it.
    void CloseProgramSide() {
        if (programSide >= 0) close(programSide);
        programSide = -1;
    }

    // Adds what the terminal has shown since the last call to shown.
    void Read(std::string& shown) const {
        char bytes[4096];
        for (ssize_t count; (count = read(runnerSide, bytes, sizeof bytes)) > 0;) {
            shown.append(bytes, static_cast<std::size_t>(count));
        }
    }

    void Type(const char* text) const {
        if (write(runnerSide, text, std::strlen(text)) < 0) {
            throw std::runtime_error("cannot type on the terminal");
        }
    }

  private:
    int runnerSide = -1;
    int programSide = -1;
};

// In the child: puts the file at path on descriptor target, or ends the child.
void Redirect(const char* path, int flags, int target) {
    const int fd = open(path, flags, 0600);
    if (fd < 0 || dup2(fd, target) < 0) _exit(127);
    close(fd);
}

// In the child: makes standard input a pipe, and a process of its own that sends the file
// at path through it and ends.
void FeedThroughPipe(const char* path) {
    int ends[2];
    if (pipe(ends) != 0) _exit(127);
    const pid_t feeder = fork();
    if (feeder < 0) _exit(127);
    if (feeder == 0) {
        close(ends[0]);
        const int file = open(path, O_RDONLY);
        if (file < 0) _exit(127);
        char chunk[65536];
        for (ssize_t got; (got = read(file, chunk, sizeof chunk)) > 0;) {
            for (ssize_t sent = 0; sent < got;) {
                const ssize_t wrote =
                    write(ends[1], chunk + sent, static_cast<std::size_t>(got - sent));
                if (wrote <= 0) _exit(0);  // the reader has gone
                sent += wrote;
            }
        }
        _exit(0);
    }
    close(ends[1]);
    if (dup2(ends[0], STDIN_FILENO) < 0) _exit(127);
    close(ends[0]);
}

// In the child: ends it, saying why on its standard error.
[[noreturn]] void ChildFails(const char* why) {
    char line[128];
    const int length = std::snprintf(line, sizeof line, "test_support::Run: %s\n", why);
    // A write that fails here leaves nothing more to do.
    if (write(STDERR_FILENO, line, static_cast<std::size_t>(length)) < 0) _exit(127);
    _exit(127);
}

// In the child run as root: becomes the user and group nobody, whom permission bits bind,
// a member of groups besides.
void BecomeNobody(const std::vector<unsigned>& groups) {
    constexpr uid_t kNobody = 65534;
    const std::vector<gid_t> members(groups.begin(), groups.end());
    if (setgroups(members.size(), members.data()) != 0 || setgid(kNobody) != 0 ||
        setuid(kNobody) != 0) {
        ChildFails("cannot become the user nobody");
    }
}

// Forks, the child as the first process of a new PID namespace when asInit: the raw system
// call, which like fork takes no stack of its own, so that the parent sees the child by
// its own number and may wait for it and signal it as for any other.
pid_t Fork(bool asInit) {
    if (!asInit) return fork();
    return static_cast<pid_t>(
        syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace

std::string ReadText(const std::filesystem::path& file) {
    const Bytes bytes = ReadBytes(file);
    std::string text(bytes.begin(), bytes.end());
    return TargetIsWindows() ? WithoutCarriageReturns(text) : text;
}

bool CanStartAsNamespaceInit() {
    const pid_t child = Fork(true);
    if (child < 0) return false;
    if (child == 0) _exit(getpid() == 1 ? 0 : 1);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool TargetIsWindows() {
    const char* system = std::getenv("TEST_TARGET_SYSTEM");
    return system != nullptr && std::string(system) == "Windows";
}

std::vector<std::string> ProgramCommand(const char* variable, const char* builtPath) {
    const char* program = std::getenv(variable);
    if (program == nullptr) program = builtPath;
    std::vector<std::string> command;
    if (const char* runner = std::getenv("TEST_RUNNER")) {
        std::istringstream words(runner);
        for (std::string word; words >> word;) command.push_back(word);
    }
    command.emplace_back(program);
    return command;
}

struct RunningProcess::State {
    State(std::string program, const RunOptions& runOptions)
        : name(std::move(program)),
          options(runOptions),
          outPath(options.outputPath.empty() ? (outputs / "out").string() : options.outputPath),
          errPath((outputs / "err").string()),
          deadline(std::chrono::steady_clock::now() +
                   std::chrono::seconds(options.timeoutSeconds)) {
        // Read and dismissed while the program runs, since it waits for each box.
        if (options.showsMessageBoxes && TargetIsWindows()) boxes.emplace();
        if (options.terminal != Terminal::kNone) terminal.emplace();
    }

    // Takes the wait status the process ended with; false while it runs (or stops).
    bool Ended(int flags) {
        int waited = 0;
        pid_t reaped = 0;
        while ((reaped = waitpid(id, &waited, flags)) < 0) {
            if (errno != EINTR) throw std::runtime_error("waitpid failed");
        }
        if (reaped == 0 || WIFSTOPPED(waited)) return false;
        status = waited;
        return true;
    }

    std::string name;
    RunOptions options;
    TempDir outputs;
    std::string outPath;
    std::string errPath;
    std::chrono::steady_clock::time_point deadline;
    std::optional<MessageBoxDismisser> boxes;
    std::optional<PseudoTerminal> terminal;
    std::string shown;  // what the terminal has shown so far
    pid_t id = -1;
    std::optional<int> status;  // the wait status, once the process has ended
};

RunningProcess Start(std::vector<std::string> command, const std::vector<std::string>& arguments,
                     const std::filesystem::path& workDir, const RunOptions& options) {
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    auto state = std::make_unique<RunningProcess::State>(command.front(), options);
    const std::optional<PseudoTerminal>& terminal = state->terminal;

    const pid_t child = Fork(options.namespaceInit);
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        if (terminal) {
            if (dup2(terminal->ProgramSide(), STDIN_FILENO) < 0) _exit(127);
        } else if (!options.inputThroughPipe.empty()) {
            FeedThroughPipe(options.inputThroughPipe.c_str());
        } else {
            Redirect("/dev/null", O_RDONLY, STDIN_FILENO);
        }
        if (options.terminal == Terminal::kInputAndOutput ||
            options.terminal == Terminal::kAllStreams) {
            if (dup2(terminal->ProgramSide(), STDOUT_FILENO) < 0) _exit(127);
        } else if (options.outputToClosedPipe) {
            int ends[2];
            if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
                _exit(127);
            }
            close(ends[1]);
        } else {
            Redirect(state->outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        }
        if (options.terminal == Terminal::kAllStreams) {
            if (dup2(terminal->ProgramSide(), STDERR_FILENO) < 0) _exit(127);
        } else {
            Redirect(state->errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        }
        if (terminal) {
            close(terminal->RunnerSide());
            state->terminal->CloseProgramSide();
        }
        int program = -1;
        if (options.unprivileged && geteuid() == 0) {
            // The program is opened first, as root: nobody may not be let into the folder
            // it was built in. A command found on PATH lies where every user may run it.
            const bool hasFolder = std::strchr(argv[0], '/') != nullptr;
            if (hasFolder && (program = open(argv[0], O_RDONLY)) < 0)
                ChildFails("cannot open the program");
            BecomeNobody(options.nobodysGroups);
        }
        if (chdir(workDir.c_str()) != 0) ChildFails("cannot enter the work folder");
        if (options.fileSizeLimit >= 0) {
            // The programs take a write past the limit as a failed write themselves, which
            // these runs check; wine, which runs the Windows ones, is made to as well.
            if (TargetIsWindows()) signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                               static_cast<rlim_t>(options.addressSpaceLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        // A run a test ends with a crash signal leaves no core file in the folders it checks.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // An ignored signal stays ignored across exec.
        if (options.sigpipeIgnored) signal(SIGPIPE, SIG_IGN);
        if (state->boxes) setenv("WINEDEBUG", kMessageBoxTrace, 1);
        for (std::string& variable : state->options.environment) putenv(variable.data());
        if (program >= 0) {
            fexecve(program, argv.data(), environ);
        } else {
            execvp(argv[0], argv.data());
        }
        ChildFails("cannot start the program");
    }
    state->id = child;
    if (state->terminal) state->terminal->CloseProgramSide();
    return RunningProcess(std::move(state));
}

RunningProcess::RunningProcess(std::unique_ptr<State> started) : state(std::move(started)) {}

RunningProcess::RunningProcess(RunningProcess&&) noexcept = default;

RunningProcess::~RunningProcess() {
    if (!state || state->status) return;
    kill(state->id, SIGKILL);
    while (waitpid(state->id, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool RunningProcess::Pause() {
    if (state->status) return false;
    kill(state->id, SIGSTOP);
    return !state->Ended(WUNTRACED);
}

bool RunningProcess::WaitUntilStopped() {
    while (!state->status) {
        int waited = 0;
        const pid_t reaped = waitpid(state->id, &waited, WUNTRACED | WNOHANG);
        if (reaped < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        if (reaped > 0) {
            if (WIFSTOPPED(waited)) return true;
            state->status = waited;
            break;
        }
        if (std::chrono::steady_clock::now() > state->deadline) {
            throw std::runtime_error(state->name + " did not stop in time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool RunningProcess::WaitUntilSaid(const std::string& text) {
    while (!state->status) {
        std::ifstream err(state->errPath, std::ios::binary);
        const std::string said((std::istreambuf_iterator<char>(err)),
                               std::istreambuf_iterator<char>());
        if (said.find(text) != std::string::npos) return true;
        if (state->Ended(WNOHANG)) break;
        if (std::chrono::steady_clock::now() > state->deadline) {
            throw std::runtime_error(state->name + " did not say " + text + " in time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void RunningProcess::Resume() {
    if (!state->status) kill(state->id, SIGCONT);
}

bool RunningProcess::WaitUntilShown(const std::string& text) {
    while (state->shown.find(text) == std::string::npos) {
        if (state->status || state->Ended(WNOHANG)) return false;
        if (std::chrono::steady_clock::now() > state->deadline) {
            throw std::runtime_error(state->name + " did not show " + text + " in time");
        }
        if (state->terminal) state->terminal->Read(state->shown);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void RunningProcess::Signal(int number) {
    if (!state->status) kill(state->id, number);
}

ProcessResult RunningProcess::Finish() {
    const RunOptions& options = state->options;
    const std::optional<PseudoTerminal>& terminal = state->terminal;
    ProcessResult result;
    std::string& shown = state->shown;  // on the terminal
    std::optional<std::chrono::steady_clock::time_point> promptShown;
    while (!state->status && !state->Ended(WNOHANG)) {
        const auto now = std::chrono::steady_clock::now();
        if (now > state->deadline) {
            throw std::runtime_error(state->name + " did not end within " +
                                     std::to_string(options.timeoutSeconds) + " s");
        }
        if (state->boxes) state->boxes->Poll(state->id);
        if (terminal) terminal->Read(shown);
        if (!options.enterAfter.empty() && !result.waitedForEnter) {
            const bool prompted =
                TerminalText(WithoutCarriageReturns(shown)).find(options.enterAfter) !=
                std::string::npos;
            if (!promptShown && prompted) promptShown = now;
            // The pause shows that the program waits, not merely that it is slow to end.
            if (promptShown && now - *promptShown > std::chrono::milliseconds(200)) {
                terminal->Type("\r");
                result.waitedForEnter = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (terminal) terminal->Read(shown);
    const int status = *state->status;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.shown = shown;
    if (options.terminal == Terminal::kInputAndOutput ||
        options.terminal == Terminal::kAllStreams) {
        result.out = TerminalText(WithoutCarriageReturns(shown));
    } else if (options.outputPath.empty() && !options.outputToClosedPipe) {
        result.out = ReadText(state->outPath);
    }
    if (options.terminal != Terminal::kAllStreams) result.err = ReadText(state->errPath);
    if (state->boxes) result.messageBoxes = state->boxes->Transcript(result.err);
    return result;
}

ProcessResult Run(std::vector<std::string> command, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workDir, const RunOptions& options) {
    return Start(std::move(command), arguments, workDir, options).Finish();
}

}  // namespace test_support
