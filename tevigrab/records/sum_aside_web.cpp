// Checksums in the browser, when they are asked for: the page's checksums come from its
// JavaScript, which runs on the worker's one thread.
#include "sum_aside.h"

namespace records {

std::future<Checksums> SumAside(const MemoryImage& bytes) {
    return std::async(std::launch::deferred,
                      [&bytes] { return ChecksumsOf(bytes.Data(), bytes.Size()); });
}

}  // namespace records
