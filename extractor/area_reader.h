// Loading a TEVI-DOS area from the selected disk of a D88 image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "area_coverage.h"
#include "d88.h"
#include "tevidos.h"

// Reads length bytes of consecutive sectors from start into buffer. A missing or short
// sector costs only its own bytes: the sectors after it are still read. Returns which
// bytes came from the disk and the status of every sector; the bytes not read keep the
// buffer's contents.
tevidos::AreaCoverage ReadArea(D88& disk, tevidos::SectorAddress start, std::uint8_t* buffer,
                               std::size_t length);
