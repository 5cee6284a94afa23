// Area loading: sector by sector, so that each sector's bytes and status are known.
#include "tevidos/area_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tevidos {

namespace {

// Reads length bytes of consecutive sectors from start, stepping as D88::ReadSectors does,
// the sector whose bytes begin at done in the area into into(done), zero where it delivers
// none, and then tells read(done, count) that its count bytes are there.
template <typename Into, typename Read>
AreaCoverage ReadSectorBySector(d88::D88& disk, SectorAddress start, std::size_t length, Into into,
                                Read read) {
    AreaCoverage coverage(kSectorSize);
    d88::D88::SectorPlace sector{start.track, start.c, start.h, start.r};
    for (std::size_t done = 0; done < length;
         done += kSectorSize, sector = disk.NextSector(sector)) {
        const std::size_t wanted = std::min(kSectorSize, length - done);
        std::uint8_t* const bytes = into(done);
        const int delivered = disk.ReadSector(sector.track, sector.c, sector.h, sector.r, kSizeCode,
                                              bytes, static_cast<int>(wanted));
        // What a sector did not deliver is zero, whatever the buffer held from another
        // volume read before.
        std::fill(bytes + static_cast<std::size_t>(delivered), bytes + wanted, std::uint8_t{0});
        read(done, wanted);
        // A sector that is not there delivers nothing, so no status of its matters.
        const int status = disk.LastSectorStatus();
        coverage.AddSector(
            static_cast<std::size_t>(delivered),
            status < 0 ? d88::D88::kStatusNormal : static_cast<std::uint8_t>(status));
    }
    return coverage;
}

}  // namespace

AreaCoverage ReadArea(d88::D88& disk, SectorAddress start, std::uint8_t* buffer,
                      std::size_t length) {
    return ReadSectorBySector(
        disk, start, length, [buffer](std::size_t done) { return buffer + done; },
        [](std::size_t, std::size_t) {});
}

AreaCoverage CompareArea(d88::D88& disk, SectorAddress start, const std::uint8_t* expected,
                         std::size_t length, bool& same) {
    std::uint8_t sector[kSectorSize];
    same = true;
    return ReadSectorBySector(
        disk, start, length, [&sector](std::size_t) { return sector; },
        [&](std::size_t done, std::size_t count) {
            same = same && std::memcmp(sector, expected + done, count) == 0;
        });
}

SystemAreaRead ReadSystemArea(d88::D88& disk, std::uint8_t* systemArea) {
    // No byte of another disk read into the same buffer may stay.
    std::fill(systemArea, systemArea + kSystemAreaSize, std::uint8_t{0});
    disk.SetSectorRange(kFirstSector, kLastSector);
    AreaCoverage coverage = ReadArea(disk, kSystemAreaStart, systemArea, kSystemAreaSize);
    return {std::move(coverage), HasSignature(systemArea)};
}

}  // namespace tevidos
