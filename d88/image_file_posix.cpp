// Image file access on POSIX systems: open without waiting (see open_for_reading_posix.h),
// refusing folders, 64-bit pread, the device and inode; a pipe or a terminal read whole
// with read.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "common/file_identity_posix.h"
#include "d88/image_file.h"
#include "d88/open_for_reading_posix.h"

namespace d88 {

namespace {

// Reads everything descriptor has to give into bytes, up to limit bytes and one more, so
// that a longer stream shows; the system's error when a read fails or no memory is left.
common::SystemError ReadWhole(int descriptor, MemoryImage& bytes, std::size_t limit) {
    for (;;) {
        if (bytes.Size() > limit) return {};
        if (!bytes.MakeRoom(limit + 1)) return {ENOMEM};
        const ssize_t got = read(descriptor, bytes.End(), bytes.Room());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return common::LastSystemError();
        if (got == 0) return {};
        bytes.Grew(static_cast<std::size_t>(got));
    }
}

}  // namespace

ImageFile::Source ImageFile::OpenSource(const char* path, common::MemoryShare memory,
                                        const FoundPlace& place) {
    Source source(memory);
    OpenedForReading opened;
    if (std::strcmp(path, "-") == 0 && place.names.empty()) {
        opened.descriptor = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (opened.descriptor < 0 || fstat(opened.descriptor, &opened.status) != 0) {
            opened.error = common::LastSystemError();
        } else if (S_ISDIR(opened.status.st_mode)) {
            opened.error = {EISDIR};
        }
        if (opened.error && opened.descriptor >= 0) close(opened.descriptor);
    } else {
        opened = OpenForReading(path, place);
    }
    if (opened.error || opened.notRegularFile) {
        source.error.error = opened.error;
        source.error.notRegularFile = opened.notRegularFile;
        // A folder opens for reading, but holds no image.
        source.error.folder = opened.error.code == EISDIR;
        return source;
    }
    if (S_ISREG(opened.status.st_mode) || S_ISBLK(opened.status.st_mode)) {
        source.handle = opened.descriptor;
        source.identity = common::IdentityOf(opened.status);
        source.opened = true;
        return source;
    }
    // A pipe, a terminal or a socket gives its bytes once, in order: they are all kept.
    source.error.error = ReadWhole(opened.descriptor, source.bytes, kMaxStreamedImage);
    close(opened.descriptor);
    source.opened = !source.error.error;
    return source;
}

std::size_t ImageFile::ReadFromHandle(std::intptr_t handle, std::int64_t offset,
                                      std::uint8_t* bytes, std::size_t count,
                                      common::SystemError& error) {
    // One call per read, with no seek before it.
    const auto descriptor = static_cast<int>(handle);
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        if (at < 0 || at > std::numeric_limits<off_t>::max()) break;
        const ssize_t got = pread(descriptor, bytes + done, count - done, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = common::LastSystemError();
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::int64_t ImageFile::LengthOfHandle(std::intptr_t handle) {
    struct stat status {};
    if (fstat(static_cast<int>(handle), &status) != 0) return 0;
    if (S_ISREG(status.st_mode)) return static_cast<std::int64_t>(status.st_size);
    // A block device tells its length by where its end lies.
    const off_t end = lseek(static_cast<int>(handle), 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::int64_t>(end);
}

void ImageFile::CloseHandle(std::intptr_t handle) { close(static_cast<int>(handle)); }

common::SystemError ImageFile::NoMemoryError() { return {ENOMEM}; }

}  // namespace d88
