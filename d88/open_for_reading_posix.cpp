// Files opened for reading by descriptors, with O_NONBLOCK, on POSIX systems.
#include "d88/open_for_reading_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "d88/found_folder.h"

namespace d88 {

namespace {

// Never waiting: a pipe or a device put where a file was cannot stall the run. Reading a
// regular file never waits either way.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// Folders are opened only to open what is inside them; one below the folder searched is
// never reached through a link.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr int kFolderInsideFlags = kFolderFlags | O_NOFOLLOW;

// Opens the file found at place inside the folder that holds it (through a link, which the
// search followed to a file); -1 with errno set when it cannot be.
int OpenFound(const ImageFile::FoundPlace& place) {
    const std::shared_ptr<FoundFolder> holding = FoundFolder::Holding(place);
    common::SystemError error;
    const auto folder = static_cast<int>(holding->Hold(error));
    const int file = folder < 0 ? -1 : openat(folder, place.names.back().c_str(), kOpenFlags);
    const int failure = folder < 0 ? static_cast<int>(error.code) : errno;
    holding->Release();
    errno = failure;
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

std::intptr_t FoundFolder::OpenSearched(const std::string& path, common::SystemError& error) {
    const int folder = open(path.empty() ? "." : path.c_str(), kFolderFlags);
    if (folder < 0) error = common::LastSystemError();
    return folder;
}

std::intptr_t FoundFolder::OpenInside(std::intptr_t folder, const std::string& name,
                                      common::SystemError& error) {
    const int inside = openat(static_cast<int>(folder), name.c_str(), kFolderInsideFlags);
    if (inside < 0) error = common::LastSystemError();
    return inside;
}

void FoundFolder::Close(std::intptr_t folder) { close(static_cast<int>(folder)); }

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
