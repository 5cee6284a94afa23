// Bytes compressed with gzip by zlib, as gzip itself writes them, for the tests of images
// compressed so.
#pragma once

#include <cstdint>
#include <vector>

namespace gzip_writer {

using Bytes = std::vector<std::uint8_t>;

// bytes as one gzip member.
Bytes Gzipped(const Bytes& bytes);

}  // namespace gzip_writer
