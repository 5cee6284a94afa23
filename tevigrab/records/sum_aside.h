// The checksums of an image's bytes taken aside while its disks are read.
#pragma once

#include <future>

#include "checksums.h"
#include "memory_image.h"

namespace records {

// The checksums of bytes, on a thread of their own where the system gives one; else when
// they are asked for. bytes stay until then.
std::future<Checksums> SumAside(const MemoryImage& bytes);

}  // namespace records
