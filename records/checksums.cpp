// Both checksums of a stream, as hexadecimal text.
#include "records/checksums.h"

namespace records {

void WriteHex(const std::uint8_t* bytes, std::size_t count, char* text) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: 0x3F gives '3', then 'f'. No NUL is added.
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
}

void ChecksumStream::Add(const std::uint8_t* bytes, std::size_t count) {
    sha1.Add(bytes, count);
    crc = ContinueCrc32(crc, bytes, count);
}

void Checksums::SetCrc32(std::uint32_t crc) {
    // Highest byte first, with leading zeros kept: 0xABCD becomes "0000abcd".
    const std::uint8_t bytes[] = {
        static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
        static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    WriteHex(bytes, sizeof bytes, crc32.data());
}

void Checksums::SetSha1(const std::uint8_t (&digest)[kSha1DigestSize]) {
    WriteHex(digest, sizeof digest, sha1.data());
}

// Resets crc by hand, as sha1 begins anew by itself, so the next stream can follow at once. If the
// digest fails, the SHA-1 text stays empty.
Checksums ChecksumStream::Finish() {
    Checksums sums;
    sums.SetCrc32(crc);
    crc = 0;
    std::uint8_t digest[kSha1DigestSize];
    if (sha1.Finish(digest)) sums.SetSha1(digest);
    return sums;
}

}  // namespace records
