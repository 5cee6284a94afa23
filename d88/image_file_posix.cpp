// Image file access on POSIX systems: open without waiting, refusing folders, 64-bit pread,
// the device and inode; a pipe or a terminal read whole with read.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "file_identity_posix.h"
#include "image_file.h"

namespace {

// Reads everything descriptor has to give into bytes, up to limit bytes and one more, so
// that a longer stream shows; the system's error when a read fails or no memory is left.
SystemError ReadWhole(int descriptor, MemoryImage& bytes, std::size_t limit) {
    for (;;) {
        if (bytes.Size() > limit) return {};
        if (!bytes.MakeRoom(limit + 1)) return {ENOMEM};
        const ssize_t got = read(descriptor, bytes.End(), bytes.Room());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return LastSystemError();
        if (got == 0) return {};
        bytes.Grew(static_cast<std::size_t>(got));
    }
}

// Never waiting: a pipe or a device put where a file was cannot stall the run. Reading a
// regular file never waits either way.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// Opens the image found at place: each folder below the one searched relative to the one
// above it and never through a link, the image relative to its folder (through a link,
// which the search followed to a file); -1 with errno set when it cannot be.
int OpenFound(const ImageFile::FoundPlace& place) {
    const char* const searched = place.folder.empty() ? "." : place.folder.c_str();
    int folder = open(searched, O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t name = 0; folder >= 0 && name + 1 < place.names.size(); ++name) {
        const int inside = openat(folder, place.names[name].c_str(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(folder);
        errno = error;
        folder = inside;
    }
    if (folder < 0) return -1;
    const int image = openat(folder, place.names.back().c_str(), kOpenFlags);
    const int error = errno;
    close(folder);
    errno = error;
    return image;
}

// Makes the reads of descriptor, opened without waiting, wait for their bytes.
void ReadsWait(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
}

// A pipe the user named, opened without waiting, opened again through its descriptor so
// that it waits for a writer, as it would have had it been opened so at once.
int WaitingForWriter(int descriptor) {
    const int waiting =
        open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_RDONLY | O_CLOEXEC);
    if (waiting < 0) {
        // Without /proc it reads what a writer there gives already.
        ReadsWait(descriptor);
        return descriptor;
    }
    close(descriptor);
    return waiting;
}

}  // namespace

ImageFile::Source ImageFile::OpenSource(const char* path, MemoryShare memory,
                                        const FoundPlace& place) {
    Source source(memory);
    const bool standardInput = std::strcmp(path, "-") == 0 && place.names.empty();
    int descriptor = standardInput         ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                     : place.names.empty() ? open(path, kOpenFlags)
                                           : OpenFound(place);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0) {
        source.error.error = LastSystemError();
        if (descriptor >= 0) close(descriptor);
        return source;
    }
    // A folder opens for reading here, but holds no image.
    if (S_ISDIR(status.st_mode)) {
        close(descriptor);
        source.error.error = {EISDIR};
        source.error.folder = true;
        return source;
    }
    // The search found a file there: anything else was put in its place since.
    if (!place.names.empty() && !S_ISREG(status.st_mode)) {
        close(descriptor);
        source.error.notRegularFile = true;
        return source;
    }
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        source.handle = descriptor;
        source.identity = IdentityOf(status);
        source.opened = true;
        return source;
    }
    // A pipe, a terminal or a socket gives its bytes once, in order: they are all kept.
    if (S_ISFIFO(status.st_mode) && !standardInput) {
        descriptor = WaitingForWriter(descriptor);
    } else if (!standardInput) {
        ReadsWait(descriptor);
    }
    source.error.error = ReadWhole(descriptor, source.bytes, kMaxStreamedImage);
    close(descriptor);
    source.opened = !source.error.error;
    return source;
}

std::size_t ImageFile::ReadFromHandle(std::intptr_t handle, std::int64_t offset,
                                      std::uint8_t* bytes, std::size_t count, SystemError& error) {
    // One call per read, with no seek before it.
    const auto descriptor = static_cast<int>(handle);
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        if (at < 0 || at > std::numeric_limits<off_t>::max()) break;
        const ssize_t got = pread(descriptor, bytes + done, count - done, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = LastSystemError();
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

SystemError ImageFile::NoMemoryError() { return {ENOMEM}; }
