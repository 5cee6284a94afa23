// Area reads described in code, for the tests of what the TEVI-DOS layer makes of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d88/d88.h"
#include "tevidos/area_coverage.h"

namespace test_support {

// One sector of an area read: the bytes it delivered and its status.
struct SectorRead {
    std::size_t delivered;
    std::uint8_t status = d88::D88::kStatusNormal;
};

// The record of an area read of 1,024-byte sectors.
inline tevidos::AreaCoverage Coverage(const std::vector<SectorRead>& sectors) {
    tevidos::AreaCoverage read(1024);
    for (const SectorRead& sector : sectors) read.AddSector(sector.delivered, sector.status);
    return read;
}

}  // namespace test_support
