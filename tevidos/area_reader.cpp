// Area loading: sector by sector, so that each sector's bytes and status are known.
#include "tevidos/area_reader.h"

#include <algorithm>
#include <utility>

tevidos::AreaCoverage ReadArea(D88& disk, tevidos::SectorAddress start, std::uint8_t* buffer,
                               std::size_t length) {
    using tevidos::kSectorSize;
    tevidos::AreaCoverage coverage(kSectorSize);
    D88::SectorPlace sector{start.track, start.c, start.h, start.r};
    for (std::size_t done = 0; done < length;
         done += kSectorSize, sector = disk.NextSector(sector)) {
        const std::size_t wanted = std::min(kSectorSize, length - done);
        const int delivered =
            disk.ReadSector(sector.track, sector.c, sector.h, sector.r, tevidos::kSizeCode,
                            buffer + done, static_cast<int>(wanted));
        // What a sector did not deliver is zero, whatever the buffer held from another
        // volume read before.
        std::fill(buffer + done + static_cast<std::size_t>(delivered), buffer + done + wanted,
                  std::uint8_t{0});
        // A sector that is not there delivers nothing, so no status of its matters.
        const int status = disk.LastSectorStatus();
        coverage.AddSector(static_cast<std::size_t>(delivered),
                           status < 0 ? D88::kStatusNormal : static_cast<std::uint8_t>(status));
    }
    return coverage;
}

SystemAreaRead ReadSystemArea(D88& disk, std::uint8_t* systemArea) {
    // No byte of another disk read into the same buffer may stay.
    std::fill(systemArea, systemArea + tevidos::kSystemAreaSize, std::uint8_t{0});
    disk.SetSectorRange(tevidos::kFirstSector, tevidos::kLastSector);
    tevidos::AreaCoverage coverage =
        ReadArea(disk, tevidos::kSystemAreaStart, systemArea, tevidos::kSystemAreaSize);
    return {std::move(coverage), tevidos::HasSignature(systemArea)};
}
