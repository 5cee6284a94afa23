// Writing a TEVI-DOS area onto the selected disk of a D88 image, beside the area reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d88/d88.h"
#include "d88/d88_writer.h"
#include "tevidos/tevidos.h"

namespace tevidos {

// Writes the length bytes of now into consecutive sectors from start, stepping as ReadArea
// does, through writer, which leaves every sector that holds its bytes already as it is.
// False when a sector is missing or short; the sectors before it are written then.
bool WriteArea(d88::D88& disk, d88::D88Writer& writer, SectorAddress start, const std::uint8_t* now,
               std::size_t length);

}  // namespace tevidos
