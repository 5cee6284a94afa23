// Bookkeeping of the bytes an area read delivered.
#include "area_coverage.h"

#include <algorithm>

namespace tevidos {

AreaCoverage AreaCoverage::Complete(std::size_t length, std::size_t sectorSize) {
    AreaCoverage coverage(sectorSize);
    // The last sector takes only what is left: 1,000 bytes in sectors of 256 are recorded as 256,
    // 256, 256 and 232.
    for (std::size_t at = 0; at < length; at += sectorSize) {
        coverage.AddSector(std::min(sectorSize, length - at));
    }
    return coverage;
}

// The cap keeps a sector's bytes from reaching into the next one's range, where BytesRead would
// count them twice.
void AreaCoverage::AddSector(std::size_t bytes) { delivered.push_back(std::min(bytes, sectorSize)); }

std::uint64_t AreaCoverage::BytesRead(std::uint64_t begin, std::uint64_t end) const {
    std::uint64_t count = 0;
    for (std::uint64_t sector = begin / sectorSize; sector < delivered.size(); ++sector) {
        const std::uint64_t sectorStart = sector * sectorSize;
        if (sectorStart >= end) break;
        const std::uint64_t readEnd = sectorStart + delivered[sector];
        const std::uint64_t from = std::max(begin, sectorStart);
        const std::uint64_t to = std::min(end, readEnd);
        // A short sector may end before begin, and the unsigned difference would then wrap.
        if (to > from) count += to - from;
    }
    return count;
}

}  // namespace tevidos
