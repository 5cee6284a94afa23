// Both checksums of a stream, as hexadecimal text.
#include "checksums.h"

#include <cstdio>

std::string HexText(std::string_view bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[2 * i] = kDigits[byte >> 4];
        text[2 * i + 1] = kDigits[byte & 0xF];
    }
    return text;
}

void ChecksumStream::Add(const std::uint8_t* bytes, std::size_t count) {
    sha1.Add(bytes, count);
    crc = ContinueCrc32(crc, bytes, count);
}

Checksums ChecksumStream::Finish() {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08lx", static_cast<unsigned long>(crc));
    return {digits, HexText(sha1.Finish())};
}

Checksums ChecksumsOf(const std::uint8_t* bytes, std::size_t count) {
    ChecksumStream stream;
    stream.Add(bytes, count);
    return stream.Finish();
}
