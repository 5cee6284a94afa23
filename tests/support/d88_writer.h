// A small D88 image writer: disks, tracks and sectors described in code, laid out as bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace d88_writer {

using Bytes = std::vector<std::uint8_t>;

// One sector: its ID and data, stored after its 16-byte header.
struct Sector {
    std::uint8_t c = 0;
    std::uint8_t h = 0;
    std::uint8_t r = 1;
    std::uint8_t n = 3;
    Bytes data;
    std::optional<std::uint16_t> sectorCount;  // header's sector count; default: the track's
    std::uint8_t deletedMark = 0;              // header byte 7: 0x10 for a deleted data mark
    std::uint8_t status = 0;  // header byte 8: what the controller reported reading it
};

using Track = std::vector<Sector>;

// One disk of an image.
struct Disk {
    std::string name;
    std::uint8_t writeProtect = 0;  // header byte 26
    std::uint8_t mediaType = 0x20;
    std::map<int, Track> tracks;                        // by track index; the others are absent
    std::map<int, std::uint32_t> trackOffsetOverrides;  // stored instead of the real offset
    std::optional<std::uint32_t> sizeOverride;          // stored instead of the real disk size
};

// The bytes of one disk: header, then its tracks in index order.
Bytes DiskBytes(const Disk& disk);

// The bytes of an image holding the disks back to back.
Bytes ImageBytes(const std::vector<Disk>& disks);

// A disk of tracks 0 to trackCount - 1, each with sectors 1 to 9 of 1,024 bytes, filled
// with zeros.
Disk FormattedDisk(int trackCount);

// The sector with number r in the given track of a formatted disk.
Sector& SectorOf(Disk& disk, int track, int r);

}  // namespace d88_writer
