// CRC-32 from zlib, and both checksums as hexadecimal text.
#include "checksums.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Two lower-case digits for each byte, in order, so a 20-byte digest becomes 40 characters and
// empty input gives empty text.
std::string Hex(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        char digits[3];
        // Without the cast, a signed char of 0xE3 would be widened to a negative int and print as
        // ffffffe3, cut short by the buffer.
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text;
}

}  // namespace

void ChecksumStream::Add(const std::uint8_t* bytes, std::size_t count) {
    sha1.Add(bytes, count);
    // zlib takes at most an unsigned int's worth at once.
    for (std::size_t done = 0; done < count;) {
        const auto part = static_cast<uInt>(std::min<std::size_t>(count - done, UINT_MAX));
        crc = crc32(crc, bytes + done, part);
        done += part;
    }
}

Checksums ChecksumStream::Finish() {
    char digits[9];
    // Unsigned long may have 64 bits; the mask keeps to eight digits, which with the final null
    // fill the buffer exactly.
    std::snprintf(digits, sizeof digits, "%08lx", crc & 0xFFFFFFFFul);
    return {digits, Hex(sha1.Finish())};
}

Checksums ChecksumsOf(const std::uint8_t* bytes, std::size_t count) {
    ChecksumStream stream;
    stream.Add(bytes, count);
    return stream.Finish();
}
