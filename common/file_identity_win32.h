// A file's identity on Windows: its volume serial number and file index.
#pragma once

#include <windows.h>

#include "common/file_identity.h"

namespace common {

// Which file information, as GetFileInformationByHandle gives it, describes.
inline FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return {
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
        true};
}

}  // namespace common
