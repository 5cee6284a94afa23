// Loading a TEVI-DOS area from the selected disk of a D88 image, and the SystemArea as every
// run reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d88/d88.h"
#include "tevidos/area_coverage.h"
#include "tevidos/tevidos.h"

namespace tevidos {

// Reads length bytes of consecutive sectors from start into buffer, stepping as
// D88::ReadSectors does with the disk's sector range. A missing or short sector costs only
// its own bytes: the sectors after it are still read. Returns which bytes came from the
// disk and the status of every sector; the bytes not read are zero.
AreaCoverage ReadArea(d88::D88& disk, SectorAddress start, std::uint8_t* buffer,
                      std::size_t length);

// Reads length bytes of consecutive sectors from start as ReadArea does, each sector into a
// buffer of its own, and compares them with expected's length bytes: same tells whether every
// byte read (zero where none was delivered) is expected's. Returns what ReadArea returns.
AreaCoverage CompareArea(d88::D88& disk, SectorAddress start, const std::uint8_t* expected,
                         std::size_t length, bool& same);

// What reading a disk's SystemArea found.
struct SystemAreaRead {
    AreaCoverage coverage;  // which bytes came from the disk, and their statuses
    bool teviDos;           // the area begins with the TEVI-DOS signature
};

// Reads the SystemArea of the selected disk into systemArea (kSystemAreaSize
// bytes), with the sectors numbered as TEVI-DOS numbers them; the bytes the disk does not
// deliver are zero.
SystemAreaRead ReadSystemArea(d88::D88& disk, std::uint8_t* systemArea);

}  // namespace tevidos
