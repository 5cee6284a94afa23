// The checksums preservation lists give for each file: its CRC-32, as zip archives and DAT
// files have it, and its SHA-1, from well-kept libraries (zlib; nettle, or Windows' own
// BCrypt; in the browser, the page's JavaScript libraries).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace records {

// The bytes of a SHA-1 digest.
constexpr std::size_t kSha1DigestSize = 20;

// Checksums as lower-case hexadecimal text, held in place: a catalogue of thousands of files
// makes no string for them. The SHA-1 is empty when the system could not give one.
struct Checksums {
    std::array<char, 9> crc32{};  // 8 digits and a NUL
    std::array<char, 41> sha1{};  // 40 digits and a NUL, or nothing but NULs

    std::string_view Crc32Text() const { return crc32.data(); }
    std::string_view Sha1Text() const { return sha1.data(); }
    void SetCrc32(std::uint32_t crc);
    void SetSha1(const std::uint8_t (&digest)[kSha1DigestSize]);
};

// The SHA-1 of bytes given piece by piece; the system's part.
class Sha1 {
  public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;

    void Add(const std::uint8_t* bytes, std::size_t count);

    // Puts the digest of everything added into digest and begins anew, so that one Sha1
    // serves file after file; false when the system could not make it.
    bool Finish(std::uint8_t (&digest)[kSha1DigestSize]);

  private:
    struct State;
    std::unique_ptr<State> state;
};

// The CRC-32 of bytes that follow those whose CRC-32 is crc (0 for none); the system's part.
std::uint32_t ContinueCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);

// The checksums of a stream of bytes given piece by piece; once finished, of the next.
class ChecksumStream {
  public:
    void Add(const std::uint8_t* bytes, std::size_t count);
    Checksums Finish();

  private:
    std::uint32_t crc = 0;
    Sha1 sha1;
};

// Writes the count bytes as lower-case hexadecimal text, two digits each, at text.
void WriteHex(const std::uint8_t* bytes, std::size_t count, char* text);

}  // namespace records
