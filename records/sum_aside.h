// Checksums taken aside: an image's while its disks are read, a volume's CRC-32s while its
// SHA-1s are taken.
#pragma once

#include <functional>
#include <future>

namespace records {

// Runs sum on a thread of its own where the system gives one; else when its end is waited
// for. What sum reads and writes stays until then.
std::future<void> SumAside(std::function<void()> sum);

}  // namespace records
