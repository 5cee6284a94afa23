// File indexes from the file's own record (FileInternalInformation), which needs nothing of
// the volume.
#include "tevigrab/output/file_index_win32.h"

#include <winternl.h>

namespace tevigrab::output {

common::FileIdentity IdentityOnVolume(std::uint64_t volume, HANDLE handle) {
    FILE_INTERNAL_INFORMATION internal{};
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = NtQueryInformationFile(handle, &status, &internal, sizeof internal,
                                                   FileInternalInformation);
    if (!NT_SUCCESS(result)) {
        SetLastError(RtlNtStatusToDosError(result));
        return {};
    }
    return {volume, static_cast<std::uint64_t>(internal.IndexNumber.QuadPart), true};
}

}  // namespace tevigrab::output
