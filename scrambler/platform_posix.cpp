// The KZ2_Flip platform layer on POSIX systems: the message box on standard output, held
// until Enter at a terminal, and file access with open, pread, pwrite, fstat and fsync.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "common/control_bytes.h"
#include "scrambler/platform.h"

namespace scrambler {

namespace platform {
namespace {

// Told under the message when the program waits at a terminal: "press Enter to end".
constexpr char kPressEnter[] = "Enterキーを押すと終了します";

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

bool FitsOffset(std::int64_t offset) {
    return offset >= 0 && offset <= std::numeric_limits<off_t>::max();
}

}  // namespace

void ShowMessage(const std::string& text, const std::string& title) {
    std::printf("%s\n%s\n", title.c_str(), text.c_str());
    // Enter is the OK button for someone at a terminal, who must see the message and be
    // told: when either stream goes elsewhere (a script, a log file) nobody may be there.
    if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0) {
        std::printf("%s\n", kPressEnter);
        std::fflush(stdout);
        for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
        }
    }
    std::fflush(stdout);
}

void ExplainFailure(const std::string& path, const std::string& reason) {
    // A path is shown as typed, but for the bytes that would drive the terminal.
    const std::string shown =
        common::WithoutControlBytes(path.empty() ? reason : path + ": " + reason);
    std::fprintf(stderr, "KZ2_Flip: %s\n", shown.c_str());
}

File::~File() {
    if (handle != kNoHandle) close(Descriptor(handle));
}

OpenResult File::Open(const std::string& path) {
    // open("") reports ENOENT, yet an empty path names no place where a file could be:
    // it is a failure to open, not a missing file.
    if (path.empty()) return OpenResult::kFailed;
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT || errno == ENOTDIR ? OpenResult::kMissing
                                                   : Failing(OpenResult::kFailed);
    }
    handle = descriptor;
    return OpenResult::kOpened;
}

std::optional<std::size_t> File::ReadAt(std::int64_t offset, std::uint8_t* buffer,
                                        std::size_t size) {
    if (!FitsOffset(offset)) return std::nullopt;
    const ssize_t count = pread(Descriptor(handle), buffer, size, static_cast<off_t>(offset));
    if (count < 0) return Failing(std::optional<std::size_t>());
    return static_cast<std::size_t>(count);
}

bool File::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    if (!FitsOffset(offset)) return false;
    // A write cut short is tried on, so that what stopped it gives its reason.
    for (std::size_t done = 0; done < size;) {
        const ssize_t count = pwrite(Descriptor(handle), data + done, size - done,
                                     static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (count <= 0) return Failing(false);
        done += static_cast<std::size_t>(count);
    }
    return true;
}

std::optional<std::int64_t> File::Length() {
    struct stat status {};
    if (fstat(Descriptor(handle), &status) != 0) return Failing(std::optional<std::int64_t>());
    return static_cast<std::int64_t>(status.st_size);
}

bool File::Close() {
    // pwrite leaves nothing buffered here, but the system may still fail to store the
    // bytes; only fsync reports that.
    const bool flushed = fsync(Descriptor(handle)) == 0;
    if (!flushed) error = common::LastSystemError();
    const bool closed = close(Descriptor(handle)) == 0;
    if (flushed && !closed) error = common::LastSystemError();
    handle = kNoHandle;
    return flushed && closed;
}

}  // namespace platform

}  // namespace scrambler
