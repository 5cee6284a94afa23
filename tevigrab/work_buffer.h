// The buffers a run reads each volume's areas into: zero-filled blocks of memory, freed
// when they go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tevigrab {

// Frees a block the way AllocateZeroed made it.
struct BlockReleaser {
    std::size_t mappedLength = 0;  // 0 for a block from the C heap
    void operator()(std::uint8_t* block) const;
};
using WorkBuffer = std::unique_ptr<std::uint8_t[], BlockReleaser>;

// A zero-filled block of size bytes; null when there is no memory for it.
WorkBuffer AllocateZeroed(std::size_t size);

}  // namespace tevigrab
