// Every byte written to a file's handle, through as many WriteFile calls as it takes.
#pragma once

#include <windows.h>

#include <cstddef>

#include "common/system_error.h"

namespace common {

// Writes count bytes to file; the error of the write that failed, or none
// (ERROR_DISK_FULL for a write that took nothing without saying why).
SystemError WriteAll(HANDLE file, const void* bytes, std::size_t count);

}  // namespace common
