// The checksums preservation lists give for each file: its CRC-32, as zip archives and DAT
// files have it, and its SHA-1, from well-kept libraries (zlib; nettle, or Windows' own
// BCrypt; in the browser, the page's JavaScript libraries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Checksums as lower-case hexadecimal text; sha1 is empty when the system could not give one.
struct Checksums {
    std::string crc32;
    std::string sha1;
};

// The SHA-1 of bytes given piece by piece; the system's part.
class Sha1 {
  public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;

    void Add(const std::uint8_t* bytes, std::size_t count);

    // The 20 bytes of the digest of everything added; empty when it could not be made.
    std::string Finish();

  private:
    struct State;
    std::unique_ptr<State> state;
};

// The CRC-32 of bytes that follow those whose CRC-32 is crc (0 for none); the system's part.
std::uint32_t ContinueCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);

// The checksums of a stream of bytes given piece by piece.
class ChecksumStream {
  public:
    void Add(const std::uint8_t* bytes, std::size_t count);
    Checksums Finish();

  private:
    std::uint32_t crc = 0;
    Sha1 sha1;
};

// The checksums of count bytes.
Checksums ChecksumsOf(const std::uint8_t* bytes, std::size_t count);

// The bytes as lower-case hexadecimal text, two digits each.
std::string HexText(std::string_view bytes);
