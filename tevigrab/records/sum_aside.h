// The checksums of an image's bytes taken aside while its disks are read.
#pragma once

#include <functional>
#include <future>

#include "checksums.h"

namespace records {

// What sum gives, on a thread of their own where the system gives one; else when they are
// asked for. What sum reads stays until then.
std::future<Checksums> SumAside(std::function<Checksums()> sum);

}  // namespace records
