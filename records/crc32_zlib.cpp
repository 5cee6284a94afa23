// CRC-32 from zlib, on the systems the command runs on.
#include <zlib.h>

#include <algorithm>
#include <climits>

#include "records/checksums.h"

namespace records {

std::uint32_t ContinueCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    uLong sum = crc;
    // zlib takes at most an unsigned int's worth at once.
    for (std::size_t done = 0; done < count;) {
        const auto part = static_cast<uInt>(std::min<std::size_t>(count - done, UINT_MAX));
        sum = crc32(sum, bytes + done, part);
        done += part;
    }
    return static_cast<std::uint32_t>(sum);
}

}  // namespace records
