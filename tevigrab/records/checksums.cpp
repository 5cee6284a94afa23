// Both checksums of a stream, as hexadecimal text.
#include "checksums.h"

// Bytes given to Add go into a SHA-1 and a CRC-32 side by side, and Finish turns both into
// lower-case hexadecimal text; ChecksumsOf does all of it for bytes already in memory.
void WriteHex(const std::uint8_t* bytes, std::size_t count, char* text) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
}

void ChecksumStream::Add(const std::uint8_t* bytes, std::size_t count) {
    sha1.Add(bytes, count);
    crc = ContinueCrc32(crc, bytes, count);
}

Checksums ChecksumStream::Finish() {
    Checksums sums;
    // Highest byte first, so that the text reads as the number does: 0x0000ABCD gives "0000abcd".
    const std::uint8_t crcBytes[] = {
        static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
        static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    WriteHex(crcBytes, sizeof crcBytes, sums.crc32.data());
    crc = 0;
    std::uint8_t digest[Sha1::kDigestSize];
    if (sha1.Finish(digest)) WriteHex(digest, sizeof digest, sums.sha1.data());
    return sums;
}

Checksums ChecksumsOf(const std::uint8_t* bytes, std::size_t count) {
    ChecksumStream stream;
    stream.Add(bytes, count);
    return stream.Finish();
}
