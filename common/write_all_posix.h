// Every byte written to a descriptor, through as many write calls as it takes.
#pragma once

#include <cstddef>

#include "common/system_error.h"

namespace common {

// Writes count bytes to file, again after an interrupted call; the error of the write that
// failed, or none (ENOSPC for a write that took nothing without saying why).
SystemError WriteAll(int file, const void* bytes, std::size_t count);

}  // namespace common
