// The run's memory budget: holds counted under one lock, readers woken as memory comes back.
#include "common/memory_budget.h"

#include <utility>

namespace common {

MemoryBudget::Hold::Hold(MemoryBudget* from, std::size_t taken) : budget(from), bytes(taken) {}

MemoryBudget::Hold::~Hold() { Release(); }

// The moved-from hold keeps no budget and 0 bytes, so its destructor gives nothing back and the
// bytes return only once.
MemoryBudget::Hold::Hold(Hold&& other) noexcept
    : budget(std::exchange(other.budget, nullptr)), bytes(std::exchange(other.bytes, 0)) {}

MemoryBudget::Hold& MemoryBudget::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        // What this hold already has goes back first; overwritten, those bytes would stay counted
        // in held for good.
        Release();
        budget = std::exchange(other.budget, nullptr);
        bytes = std::exchange(other.bytes, 0);
    }
    return *this;
}

void MemoryBudget::Hold::Keep(std::size_t kept) {
    if (budget == nullptr || kept >= bytes) return;
    budget->GiveBack(bytes - kept);
    bytes = kept;
}

void MemoryBudget::Hold::Release() {
    if (budget != nullptr) budget->GiveBack(bytes);
    budget = nullptr;
    bytes = 0;
}

MemoryBudget::MemoryBudget(std::size_t bytes) : total(bytes) {}

MemoryBudget::Hold MemoryBudget::Reserve(std::size_t bytes, std::size_t image) {
    if (bytes == 0) return {};
    std::unique_lock<std::mutex> guard(lock);
    // held can exceed total, because the first unfinished image skips the check. With total 100
    // and held 120, total - held would wrap to a huge number, so held <= total is tested first.
    released.wait(
        guard, [&] { return image <= firstNotDone || (held <= total && bytes <= total - held); });
    held += bytes;
    return Hold(this, bytes);
}

void MemoryBudget::Finished(std::size_t image) {
    {
        const std::lock_guard<std::mutex> guard(lock);
        doneAfterFirst.insert(image);
        // Images may finish out of order: from firstNotDone 0, finishing 1 only stores it, and
        // finishing 0 then moves firstNotDone to 2.
        while (!doneAfterFirst.empty() && *doneAfterFirst.begin() == firstNotDone) {
            doneAfterFirst.erase(doneAfterFirst.begin());
            ++firstNotDone;
        }
    }
    released.notify_all();
}

void MemoryBudget::GiveBack(std::size_t bytes) {
    {
        const std::lock_guard<std::mutex> guard(lock);
        held -= bytes;
    }
    // Wakes every waiter, since each waits for its own size and one woken alone might not fit.
    released.notify_all();
}

std::size_t MemoryBudget::Held() const {
    const std::lock_guard<std::mutex> guard(lock);
    return held;
}

}  // namespace common
