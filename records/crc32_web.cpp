// CRC-32 in the browser, from the page's JavaScript library (Module.checksums).
#include <emscripten.h>

#include "records/checksums.h"

namespace records {

namespace {

EM_JS(std::uint32_t, ContinueCrc32InBrowser,
      (std::uint32_t crc, const std::uint8_t* bytes, std::size_t count),
      { return Module.checksums.crc32(crc, HEAPU8.subarray(bytes, bytes + count)); });

}  // namespace

std::uint32_t ContinueCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    return ContinueCrc32InBrowser(crc, bytes, count);
}

}  // namespace records
