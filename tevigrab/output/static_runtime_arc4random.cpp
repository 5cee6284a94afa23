// The program's own arc4random: the C++ runtime linked into it (for its start-up time)
// refers to one, which glibc has only from 2.36 on, so that without this the program would
// not run on systems of glibc 2.35 such as Ubuntu 22.04. Nothing the program does calls
// it; it takes its bytes from getrandom, as glibc's does.
#include <cstdint>

#include "tevigrab/output/random_bytes.h"

extern "C" std::uint32_t arc4random() {
    std::uint8_t bytes[4] = {};
    tevigrab::output::FillRandom(bytes, sizeof bytes);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}
