// A run over the images the options name: each image walked as they ask, with -x every
// image of the folders given found first; its report, catalogue and files; the summary.
#pragma once

#include "records/exit_status.h"
#include "tevigrab/options.h"
#include "tevigrab/report.h"

namespace tevigrab {

// What the images of a run gave.
struct RunResult {
    records::ExitStatus status;  // the highest of the images' exit statuses
    bool namesWithHighBytes;     // a name listed as stored holds bytes 80h-FFh
};

// Walks the images of options, reporting as style says.
RunResult RunImages(const Options& options, const report::Style& style);

}  // namespace tevigrab
