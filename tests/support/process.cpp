// Process runs with fork and exec; outputs go through files, so no pipe can fill up.
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "temp_dir.h"

namespace test_support {
namespace {

std::string ReadText(const std::filesystem::path& file) {
    const Bytes bytes = ReadBytes(file);
    std::string text(bytes.begin(), bytes.end());
    if (TargetIsWindows()) {
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
            text.erase(at, 1);
        }
    }
    return text;
}

// In the child: puts the file at path on descriptor target, or ends the child.
void Redirect(const char* path, int flags, int target) {
    const int fd = open(path, flags, 0600);
    if (fd < 0 || dup2(fd, target) < 0) _exit(127);
    close(fd);
}

}  // namespace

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

ProcessResult Run(std::vector<std::string> command, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workDir, const RunOptions& options) {
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    TempDir outputs;
    const std::string outPath = (outputs / "out").string();
    const std::string errPath = (outputs / "err").string();

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        Redirect("/dev/null", O_RDONLY, STDIN_FILENO);
        Redirect(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
        Redirect(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
        if (chdir(workDir.c_str()) != 0) _exit(127);
        if (options.fileSizeLimit >= 0) {
            // A write past the limit then fails instead of ending the process.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    ProcessResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    return result;
}

}  // namespace test_support
