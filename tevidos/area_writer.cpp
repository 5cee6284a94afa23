// Area writing: sector by sector.
#include "tevidos/area_writer.h"

#include <algorithm>

namespace tevidos {

// Walks the sectors with NextSector and hands each its slice of now, stopping at the first one the
// writer refuses; a length of zero writes nothing and succeeds.
bool WriteArea(d88::D88& disk, d88::D88Writer& writer, SectorAddress start, const std::uint8_t* now,
               std::size_t length) {
    d88::D88::SectorPlace sector{start.track, start.c, start.h, start.r};
    for (std::size_t done = 0; done < length;
         done += kSectorSize, sector = disk.NextSector(sector)) {
        // The last slice is shorter when length is no multiple of kSectorSize.
        const std::size_t count = std::min(kSectorSize, length - done);
        if (!writer.WriteSector(sector.track, sector.c, sector.h, sector.r, kSizeCode, now + done,
                                static_cast<int>(count))) {
            return false;
        }
    }
    return true;
}

}  // namespace tevidos
