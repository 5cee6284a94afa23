// Area loading: runs of sectors, resumed after each sector that cannot be read.
#include "area_reader.h"

#include <algorithm>
#include <climits>

tevidos::AreaCoverage ReadArea(D88& disk, tevidos::SectorAddress start, std::uint8_t* buffer,
                      std::size_t length) {
    using tevidos::kSectorSize;
    tevidos::AreaCoverage coverage(kSectorSize);
    std::size_t done = 0;
    while (done < length) {
        const tevidos::SectorAddress run = tevidos::SectorAfter(start, done / kSectorSize);
        // Runs stay whole sectors long so that every run starts at a sector.
        const std::size_t asked = std::min<std::size_t>(length - done, INT_MAX / kSectorSize * kSectorSize);
        const auto got = static_cast<std::size_t>(disk.ReadSectors(
            run.track, run.c, run.h, run.r, tevidos::kSizeCode, buffer + done, static_cast<int>(asked)));
        for (std::size_t at = 0; at < got; at += kSectorSize) {
            coverage.AddSector(std::min(kSectorSize, got - at));
        }
        done += got;
        if (done >= length) break;

        // The run stopped at a sector that is missing or short: keep what it delivers.
        const tevidos::SectorAddress bad = tevidos::SectorAfter(start, done / kSectorSize);
        const std::size_t wanted = std::min(kSectorSize, length - done);
        const int delivered = disk.ReadSector(bad.track, bad.c, bad.h, bad.r, tevidos::kSizeCode,
                                              buffer + done, static_cast<int>(wanted));
        coverage.AddSector(static_cast<std::size_t>(delivered));
        done += wanted;
    }
    return coverage;
}
