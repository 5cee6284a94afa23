// The runs that change an image: --create, --append, --delete and --rename. The new image is
// made in memory from the old one, only the sectors whose bytes change written, and it
// replaces the old one only once it has been written beside it, flushed, and read back
// through the reader as holding exactly what was asked.
#pragma once

#include "records/exit_status.h"
#include "tevigrab/options.h"
#include "tevigrab/report.h"

namespace tevigrab {

// Makes the change options ask for; returns the status: 0 the image holds what was asked,
// 1 it could not be written (it is as it was), 2 the change was refused before anything was
// written (it is as it was).
records::ExitStatus ChangeImage(const Options& options, const report::Style& style);

}  // namespace tevigrab
