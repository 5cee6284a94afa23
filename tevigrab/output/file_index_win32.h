// Which file a handle is, told by its file index within a volume the caller knows: a call
// that costs no more than the handle's own (GetFileInformationByHandle asks the volume for
// its serial number each time, which under wine costs some 0.7 ms).
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/file_identity.h"

namespace tevigrab::output {

// The identity of the file open as handle, which lies on the volume of serial number
// volume; unknown when the system cannot tell, and then GetLastError() says why.
common::FileIdentity IdentityOnVolume(std::uint64_t volume, HANDLE handle);

}  // namespace tevigrab::output
