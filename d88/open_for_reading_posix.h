// Opening a file for reading on POSIX systems so that the opening never waits: the one way
// images, and the archives images come in, are opened.
#pragma once

#include <sys/stat.h>

#include "common/system_error.h"
#include "d88/image_file.h"

namespace d88 {

// What came of opening a file for reading.
struct OpenedForReading {
    int descriptor = -1;          // open, and closed by the caller, when it could be opened
    struct stat status = {};      // the file's, once open
    common::SystemError error;    // why not, when the system said (a folder: EISDIR)
    bool notRegularFile = false;  // found by a search, it is no regular file (any more)
};

// Opens the file at path, or the one a search of folders found at place (see
// ImageFile::FoundPlace), without waiting in the opening: something put in a found file's
// place that is no regular file is refused, so that a pipe cannot stall the run; a pipe
// the user named waits for its writer, as it would have had it been opened so at once.
// Reads of anything but a regular file or a block device wait for their bytes.
OpenedForReading OpenForReading(const char* path, const ImageFile::FoundPlace& place);

}  // namespace d88
