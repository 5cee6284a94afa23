// The D88 image format's fields, named once for the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d88 {

namespace layout {

// DiskHeader fields (offsets within the 688-byte header).
constexpr std::size_t kNameAt = 0;           // 17 bytes: the disk's name, NUL-terminated
constexpr std::size_t kWriteProtectAt = 26;  // 1 byte: 0 writable, 10h write-protected
constexpr std::size_t kMediaTypeAt = 27;     // 1 byte
constexpr std::size_t kDiskSizeAt = 28;      // 4 bytes, header included
constexpr std::size_t kTrackTableAt = 32;    // 164 entries of 4 bytes

// SectorHeader fields (offsets within the 16-byte header).
constexpr std::size_t kSectorCountAt = 4;  // 2 bytes: sectors in this track
constexpr std::size_t kDensityAt = 6;      // 1 byte: 00h double density, 40h single
constexpr std::size_t kStatusAt = 8;       // 1 byte: what the controller reported reading it
constexpr std::size_t kDataLengthAt = 14;  // 2 bytes: data bytes after the header

// Media types (header byte 27) and the write-protect flag a writer sets.
constexpr std::uint8_t kMedia2HD = 0x20;
constexpr std::uint8_t kWriteProtected = 0x10;

}  // namespace layout

}  // namespace d88
