// A name in an output folder on Linux and the file it holds (see folder_entry_linux.h).
#include "tevigrab/output/folder_entry_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_identity_posix.h"

using common::SystemError;

namespace tevigrab::output {

// False covers a missing name, another file and a failed status call; only the last sets error.
// When the status is read, error stays as the caller passed it.
bool NameHolds(int folder, const char* name, const common::FileIdentity& file, SystemError& error) {
    struct stat named {};
    // A symbolic link at the name is compared as itself, not as its target.
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno == ENOENT ? SystemError{} : common::LastSystemError();
        return false;
    }
    return common::IdentityOf(named).IsSameFile(file);
}

SystemError RemoveIfHolds(int folder, const char* name, const common::FileIdentity& file) {
    SystemError error;
    // A name already gone, or holding another file, returns success with nothing removed.
    if (!NameHolds(folder, name, file, error)) return error;
    return unlinkat(folder, name, 0) == 0 ? SystemError{} : common::LastSystemError();
}

}  // namespace tevigrab::output
