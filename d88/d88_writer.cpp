// The D88 writer: new disks in the standard form, sectors' data written in place.
#include "d88/d88_writer.h"

#include <algorithm>
#include <cstring>

#include "d88/d88_layout.h"

namespace d88 {

namespace {

// Lays out a blank one-disk image in memory and overwrites sector data in an existing one, working
// on byte vectors alone. NewDisk derives the sizes from the geometry, then fills a zeroed buffer
// with the disk header, track table and sector headers, storing numbers low byte first through
// Put16 and Put32. WriteSector gets a sector's position from the reader and copies to that
// position in the vector, so the reader must have been opened on the same bytes and have a disk
// selected.
void Put16(std::uint8_t* at, unsigned value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    Put16(at, value & 0xFFFF);
    Put16(at + 2, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> D88Writer::NewDisk(std::string_view name, const Geometry& geometry) {
    const std::size_t dataLength = std::size_t{128} << geometry.sizeCode;
    const std::size_t sectorBytes = D88::kSectorHeaderSize + dataLength;
    const std::size_t trackBytes = sectorBytes * static_cast<std::size_t>(geometry.sectorsPerTrack);
    // With size code 1, 16 sectors and 80 tracks, a sector takes 272 bytes, a track 4352, and the
    // image 688 + 348160 = 348848.
    const std::size_t size =
        D88::kDiskHeaderSize + trackBytes * static_cast<std::size_t>(geometry.tracks);
    // The zeros also serve as values: not write-protected, double density, normal status, and an
    // offset of 0 for unused tracks, which FindSector takes as absent.
    std::vector<std::uint8_t> image(size, 0);
    std::uint8_t* const header = image.data();
    // Byte 16 stays 0, the name's terminator.
    std::memcpy(header + layout::kNameAt, name.data(),
                std::min<std::size_t>(name.size(), D88::kDiskNameLength));
    header[layout::kMediaTypeAt] = geometry.mediaType;
    Put32(header + layout::kDiskSizeAt, static_cast<std::uint32_t>(size));
    for (int track = 0; track < geometry.tracks; ++track) {
        const std::size_t trackAt =
            D88::kDiskHeaderSize + trackBytes * static_cast<std::size_t>(track);
        Put32(header + layout::kTrackTableAt + 4 * static_cast<std::size_t>(track),
              static_cast<std::uint32_t>(trackAt));
        for (int r = 1; r <= geometry.sectorsPerTrack; ++r) {
            std::uint8_t* const sector =
                image.data() + trackAt + sectorBytes * static_cast<std::size_t>(r - 1);
            // Track 5 becomes C 2, H 1.
            sector[0] = static_cast<std::uint8_t>(track / 2);
            sector[1] = static_cast<std::uint8_t>(track % 2);
            sector[2] = static_cast<std::uint8_t>(r);
            sector[3] = static_cast<std::uint8_t>(geometry.sizeCode);
            Put16(sector + layout::kSectorCountAt, static_cast<unsigned>(geometry.sectorsPerTrack));
            Put16(sector + layout::kDataLengthAt, static_cast<unsigned>(dataLength));
        }
    }
    return image;
}

bool D88Writer::WriteSector(int track, int c, int h, int r, int n, const std::uint8_t* data,
                            int length) {
    const std::optional<D88::SectorData> sector = disk.FindSector(track, c, h, r, n);
    if (!sector || sector->length < length || length < 0 || sector->at < 0) return false;
    const auto at = static_cast<std::size_t>(sector->at);
    const auto count = static_cast<std::size_t>(length);
    // The sector's length comes from its header, which may promise more than the vector holds.
    // Subtracting only after the first test keeps the unsigned difference from wrapping.
    if (at > bytes.size() || bytes.size() - at < count) return false;
    if (std::memcmp(bytes.data() + at, data, count) != 0)
        std::memcpy(bytes.data() + at, data, count);
    return true;
}

}  // namespace d88
