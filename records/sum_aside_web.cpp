// Checksums in the browser, when they are asked for: the page's checksums come from its
// JavaScript, which runs on the worker's one thread.
#include <utility>

#include "records/sum_aside.h"

namespace records {

std::future<void> SumAside(std::function<void()> sum) {
    return std::async(std::launch::deferred, std::move(sum));
}

}  // namespace records
