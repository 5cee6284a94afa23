// Lays out D88 disks: a 688-byte header with the track table, then the sectors.
#include "tests/support/d88_writer.h"

#include <algorithm>
#include <stdexcept>

namespace d88_writer {
namespace {

// Turns disks described in code into the bytes of a D88 image. DiskBytes starts from a zeroed
// header, appends the sectors track by track while noting where each track starts, and writes the
// overrides and the size last. ImageBytes joins such disks, so track offsets count from the start
// of their own disk, not of the image. FormattedDisk gives a regular disk, and SectorOf a
// reference through which a test alters it before it is laid out.
constexpr std::size_t kHeaderSize = 688;
constexpr std::size_t kTrackTableAt = 32;
// The table fills the header to its end: 32 + 164 * 4 = 688.
constexpr int kTrackCount = 164;

// Low byte first, higher bits dropped; the two bytes must already exist in the buffer.
void Put16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value);
    Put16(bytes, at + 2, value >> 16);
}

void AppendSector(Bytes& bytes, const Sector& sector, std::size_t sectorsInTrack) {
    const std::size_t at = bytes.size();
    // Resizing fills with zeros, so the header bytes not set below, 6 and 9 to 13, stay zero.
    bytes.resize(at + 16 + sector.data.size());
    bytes[at] = sector.c;
    bytes[at + 1] = sector.h;
    bytes[at + 2] = sector.r;
    bytes[at + 3] = sector.n;
    Put16(bytes, at + 4, sector.sectorCount.value_or(static_cast<std::uint16_t>(sectorsInTrack)));
    bytes[at + 7] = sector.deletedMark;
    bytes[at + 8] = sector.status;
    // The length comes from the data, not from n, so a test can make the two disagree.
    Put16(bytes, at + 14, static_cast<std::uint32_t>(sector.data.size()));
    std::copy(sector.data.begin(), sector.data.end(), bytes.begin() + static_cast<long>(at + 16));
}

}  // namespace

Bytes DiskBytes(const Disk& disk) {
    Bytes bytes(kHeaderSize, 0);
    std::copy_n(disk.name.begin(), std::min<std::size_t>(disk.name.size(), 16), bytes.begin());
    bytes[26] = disk.writeProtect;
    bytes[27] = disk.mediaType;
    for (const auto& [index, track] : disk.tracks) {
        if (index < 0 || index >= kTrackCount) throw std::out_of_range("track index");
        // Taken before the sectors are appended, so it is the track's start: 688 for the first
        // one. Tracks missing from the map keep offset 0.
        Put32(bytes, kTrackTableAt + 4 * static_cast<std::size_t>(index),
              static_cast<std::uint32_t>(bytes.size()));
        for (const Sector& sector : track) AppendSector(bytes, sector, track.size());
    }
    // Runs after the real offsets are in place, so an override replaces them, or gives an absent
    // track an offset.
    for (const auto& [index, offset] : disk.trackOffsetOverrides) {
        Put32(bytes, kTrackTableAt + 4 * static_cast<std::size_t>(index), offset);
    }
    Put32(bytes, 28, disk.sizeOverride.value_or(static_cast<std::uint32_t>(bytes.size())));
    return bytes;
}

Bytes ImageBytes(const std::vector<Disk>& disks) {
    Bytes image;
    for (const Disk& disk : disks) {
        const Bytes bytes = DiskBytes(disk);
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    return image;
}

Disk FormattedDisk(int trackCount) {
    Disk disk;
    for (int track = 0; track < trackCount; ++track) {
        Track& sectors = disk.tracks[track];
        for (int r = 1; r <= 9; ++r) {
            // Two sides to a cylinder: track 5 becomes c 2, h 1. The empty count lets AppendSector
            // store the track's own, 9.
            sectors.push_back({static_cast<std::uint8_t>(track / 2),
                               static_cast<std::uint8_t>(track % 2), static_cast<std::uint8_t>(r),
                               3, Bytes(1024, 0), std::nullopt});
        }
    }
    return disk;
}

// The reference points into disk and lasts until that track's vector is reallocated or destroyed.
// A missing track and a missing sector both throw std::out_of_range.
Sector& SectorOf(Disk& disk, int track, int r) {
    Track& sectors = disk.tracks.at(track);
    const auto found = std::find_if(sectors.begin(), sectors.end(),
                                    [r](const Sector& sector) { return sector.r == r; });
    if (found == sectors.end()) throw std::out_of_range("no such sector");
    return *found;
}

}  // namespace d88_writer
