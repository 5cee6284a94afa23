// A run's read buffers on Linux: a large one is mapped on its own, aligned for a huge
// page, so that filling it costs one page fault where the system offers huge pages (some
// 340 faults, about 1 ms of a run, for the data area otherwise).
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "tevigrab/work_buffer.h"

namespace tevigrab {

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

}  // namespace

void BlockReleaser::operator()(std::uint8_t* block) const {
    if (mappedLength == 0) {
        std::free(block);
    } else {
        munmap(block, mappedLength);
    }
}

WorkBuffer AllocateZeroed(std::size_t size) {
    if (size < kHugePage / 2) return WorkBuffer(static_cast<std::uint8_t*>(std::calloc(size, 1)));
    const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    // Mapped one huge page longer, so that an aligned start lies inside; the rest goes back.
    void* const mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return WorkBuffer(nullptr, BlockReleaser{});
    auto* const first = static_cast<std::uint8_t*>(mapped);
    const std::size_t lead =
        (kHugePage - reinterpret_cast<std::uintptr_t>(first) % kHugePage) % kHugePage;
    if (lead > 0) munmap(first, lead);
    munmap(first + lead + length, kHugePage - lead);
    // Only a hint: without huge pages the block fills page by page, as any other does.
    madvise(first + lead, length, MADV_HUGEPAGE);
    return WorkBuffer(first + lead, BlockReleaser{length});
}

}  // namespace tevigrab
