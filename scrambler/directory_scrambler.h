// The KZ2 archive directory transform: complements the entries not yet scrambled, in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scrambler {

// Bytes in one directory entry; bytes 18 and 19 mark it as scrambled when both are nonzero.
constexpr std::size_t kEntrySize = 20;

// Scrambles each whole entry of the size bytes at directory in place: every entry whose
// marker bytes are not both nonzero has its bytes complemented in order, the marker
// tested again before each byte.
void ScrambleDirectory(std::uint8_t* directory, std::size_t size);

}  // namespace scrambler
