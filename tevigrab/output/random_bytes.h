// Bytes no one can foresee, from the system's own generator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tevigrab::output {

// Fills count bytes from the system's generator (getrandom on Linux, BCryptGenRandom on
// Windows); on a system too old to give any, they stay as they were.
void FillRandom(std::uint8_t* bytes, std::size_t count);

}  // namespace tevigrab::output
