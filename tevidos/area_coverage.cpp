// Bookkeeping of the bytes an area read delivered and the status of their sectors.
#include "tevidos/area_coverage.h"

#include <algorithm>

#include "d88/d88.h"

namespace tevidos {

// Keeps one record per sector, appended in order, so that a record's index times the sector size
// is its place in the area. Both range queries go through ForEachDelivered, which cuts the range
// down to what each sector delivered.
AreaCoverage AreaCoverage::Complete(std::size_t length, std::size_t sectorSize) {
    AreaCoverage coverage(sectorSize);
    for (std::size_t at = 0; at < length; at += sectorSize) {
        coverage.AddSector(std::min(sectorSize, length - at), d88::D88::kStatusNormal);
    }
    return coverage;
}

void AreaCoverage::AddSector(std::size_t delivered, std::uint8_t status) {
    sectors.push_back({std::min(delivered, sectorSize), status});
}

template <typename Visit>
void AreaCoverage::ForEachDelivered(std::uint64_t begin, std::uint64_t end, Visit visit) const {
    // Starts at the sector that holds begin; a range past the last record visits nothing.
    for (std::uint64_t sector = begin / sectorSize; sector < sectors.size(); ++sector) {
        const std::uint64_t sectorStart = sector * sectorSize;
        if (sectorStart >= end) break;
        const SectorRead& read = sectors[static_cast<std::size_t>(sector)];
        const std::uint64_t from = std::max(begin, sectorStart);
        // With sectors of 256 bytes, the second delivering 100, the range [200, 400) gets 56 bytes
        // from the first and 100 (256 to 356) from the second.
        const std::uint64_t to = std::min(end, sectorStart + read.delivered);
        if (to > from) visit(read, to - from);
    }
}

std::uint64_t AreaCoverage::BytesRead(std::uint64_t begin, std::uint64_t end) const {
    std::uint64_t count = 0;
    ForEachDelivered(begin, end,
                     [&count](const SectorRead&, std::uint64_t bytes) { count += bytes; });
    return count;
}

Damage AreaCoverage::DamageIn(std::uint64_t begin, std::uint64_t end) const {
    Damage damage;
    ForEachDelivered(begin, end, [&damage](const SectorRead& read, std::uint64_t bytes) {
        if (!d88::D88::IsDamaged(read.status)) return;
        damage.bytes += bytes;
        damage.statuses.push_back(read.status);
    });
    // std::unique drops only equal neighbours, so the statuses must be sorted first.
    std::sort(damage.statuses.begin(), damage.statuses.end());
    damage.statuses.erase(std::unique(damage.statuses.begin(), damage.statuses.end()),
                          damage.statuses.end());
    return damage;
}

}  // namespace tevidos
