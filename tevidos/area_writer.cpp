// Area writing: sector by sector, only where the bytes change.
#include "area_writer.h"

#include <algorithm>
#include <cstring>

bool WriteArea(D88& disk, D88Writer& writer, tevidos::SectorAddress start, const std::uint8_t* old,
               const std::uint8_t* now, std::size_t length) {
    using tevidos::kSectorSize;
    D88::SectorPlace sector{start.track, start.c, start.h, start.r};
    for (std::size_t done = 0; done < length;
         done += kSectorSize, sector = disk.NextSector(sector)) {
        const std::size_t count = std::min(kSectorSize, length - done);
        if (std::memcmp(old + done, now + done, count) == 0) continue;
        if (!writer.WriteSector(sector.track, sector.c, sector.h, sector.r, tevidos::kSizeCode,
                                now + done, static_cast<int>(count))) {
            return false;
        }
    }
    return true;
}
