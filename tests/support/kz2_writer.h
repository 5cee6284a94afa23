// Builds KZ2 archives and their directory entries for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kz2_writer {

using Bytes = std::vector<std::uint8_t>;

// A 20-byte directory entry with distinct, nonzero bytes 0 to 17 (complemented when
// flipped) and the given marker bytes 18 and 19.
Bytes Entry(bool flipped, std::uint8_t marker18, std::uint8_t marker19);

// A KZ2 archive: the signature, five filler bytes, the entry count, bodySize bytes of
// contents and the directory at the end.
Bytes Archive(std::uint8_t entryCount, std::size_t bodySize, const Bytes& directory);

}  // namespace kz2_writer
