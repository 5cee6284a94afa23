// The images a run reads, one after another: each opened and entered in the catalogue, then
// its disks listed (--disks) or its TEVI-DOS volumes listed and extracted, with -x each
// image into a folder of its own; a summary line after several.
#pragma once

#include "exit_status.h"
#include "options.h"

// What the images gave.
struct ImagesResult {
    ExitStatus status;        // the highest of the images' exit statuses
    bool namesWithHighBytes;  // a name listed as stored holds bytes 80h-FFh
};

// Reads the images of options as they ask.
ImagesResult RunImages(const Options& options);
