// The checks of every fuzz target, and its images in memory.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

d88::MemoryImage InMemory(const std::uint8_t* bytes, std::size_t count) {
    d88::MemoryImage image;
    Require(image.Append(bytes, count), "memory for the image");
    return image;
}

}  // namespace fuzz_support
