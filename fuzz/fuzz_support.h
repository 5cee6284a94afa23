// What every fuzz target needs: checks that end the run as a crash, images in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d88/memory_image.h"

namespace fuzz_support {

// Ends the run as a crash, naming what failed, unless holds is true.
void Require(bool holds, const char* what);

// The count bytes at bytes as an image held in memory, as one unpacked from an archive.
d88::MemoryImage InMemory(const std::uint8_t* bytes, std::size_t count);

}  // namespace fuzz_support
