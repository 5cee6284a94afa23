// A run's read buffers on Windows: from the C heap.
#include <cstdlib>

#include "tevigrab/work_buffer.h"

namespace tevigrab {

void BlockReleaser::operator()(std::uint8_t* block) const { std::free(block); }

WorkBuffer AllocateZeroed(std::size_t size) {
    return WorkBuffer(static_cast<std::uint8_t*>(std::calloc(size, 1)));
}

}  // namespace tevigrab
