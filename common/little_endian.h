// Little-endian field reads, assembled byte by byte whatever the host's byte order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

namespace le {

// The 16-bit value stored at bytes[0..1], least significant byte first.
inline std::uint16_t Read16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The 24-bit value stored at bytes[0..2], least significant byte first.
inline std::uint32_t Read24(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16;
}

// The 32-bit value stored at bytes[0..3], least significant byte first.
inline std::uint32_t Read32(const std::uint8_t* bytes) {
    return Read24(bytes) | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace le

}  // namespace common
