// Files opened for reading by descriptors, with O_NONBLOCK, on POSIX systems.
#include "d88/open_for_reading_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace d88 {

namespace {

// Never waiting: a pipe or a device put where a file was cannot stall the run. Reading a
// regular file never waits either way.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// Opens the file found at place: each folder below the one searched relative to the one
// above it and never through a link, the file relative to its folder (through a link,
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
    const int file = openat(folder, place.names.back().c_str(), kOpenFlags);
    const int error = errno;
    close(folder);
    errno = error;
    return file;
}

// Makes the reads of descriptor, opened without waiting, wait for their bytes.
void ReadsWait(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
}

// A pipe the user named, opened without waiting, opened again through its descriptor so
// that it waits for a writer.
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

OpenedForReading OpenForReading(const char* path, const ImageFile::FoundPlace& place) {
    OpenedForReading opened;
    const bool found = !place.names.empty();
    opened.descriptor = found ? OpenFound(place) : open(path, kOpenFlags);
    if (opened.descriptor < 0 || fstat(opened.descriptor, &opened.status) != 0) {
        opened.error = common::LastSystemError();
    } else if (S_ISDIR(opened.status.st_mode)) {
        // A folder opens for reading here, but is no file.
        opened.error = {EISDIR};
    } else if (found && !S_ISREG(opened.status.st_mode)) {
        // The search found a file there: anything else was put in its place since.
        opened.notRegularFile = true;
    } else if (S_ISFIFO(opened.status.st_mode)) {
        opened.descriptor = WaitingForWriter(opened.descriptor);
    } else if (!S_ISREG(opened.status.st_mode) && !S_ISBLK(opened.status.st_mode)) {
        ReadsWait(opened.descriptor);
    }
    if ((opened.error || opened.notRegularFile) && opened.descriptor >= 0) {
        close(opened.descriptor);
        opened.descriptor = -1;
    }
    return opened;
}

}  // namespace d88
