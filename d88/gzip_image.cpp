// What tells gzip data, on every system.
#include "gzip_image.h"

bool LooksGzipped(const std::uint8_t* start, std::size_t count) {
    return count >= 3 && start[0] == 0x1F && start[1] == 0x8B && start[2] == 0x08;
}
