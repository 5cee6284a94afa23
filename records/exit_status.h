// TEVIGRAB's exit statuses, the only values a run or a part of one ends with.
#pragma once

namespace records {

enum ExitStatus {
    // Every selected file was written whole, or listed.
    kExitSuccess = 0,
    // The run went through, but a file is missing, incomplete, damaged or not written, the
    // directory is incomplete or damaged, a selection took nothing, or the listing could not
    // be written.
    kExitIncomplete = 1,
    // The run stopped before the directory: the command line, memory, an image that cannot
    // be opened, no such disk, no TEVI-DOS volume, a folder that cannot be used.
    kExitStopped = 2,
};

}  // namespace records
