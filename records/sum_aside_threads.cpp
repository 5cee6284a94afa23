// Checksums on a thread of their own, where the system can start one.
#include <system_error>
#include <utility>

#include "records/sum_aside.h"

namespace records {

std::future<void> SumAside(std::function<void()> sum) {
    try {
        return std::async(std::launch::async, sum);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(sum));
    }
}

}  // namespace records
