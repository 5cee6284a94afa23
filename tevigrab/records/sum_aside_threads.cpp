// Checksums on a thread of their own, where the system can start one.
#include <system_error>

#include "sum_aside.h"

namespace records {

std::future<Checksums> SumAside(const MemoryImage& bytes) {
    const auto sum = [&bytes] { return ChecksumsOf(bytes.Data(), bytes.Size()); };
    try {
        return std::async(std::launch::async, sum);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, sum);
    }
}

}  // namespace records
