// A name in an output folder on Linux and the file it holds (see folder_entry_linux.h).
#include "tevigrab/output/folder_entry_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_identity_posix.h"

namespace tevigrab::output {

bool NameHolds(int folder, const char* name, const FileIdentity& file, SystemError& error) {
    struct stat named {};
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno == ENOENT ? SystemError{} : LastSystemError();
        return false;
    }
    return IdentityOf(named).IsSameFile(file);
}

SystemError RemoveIfHolds(int folder, const char* name, const FileIdentity& file) {
    SystemError error;
    if (!NameHolds(folder, name, file, error)) return error;
    return unlinkat(folder, name, 0) == 0 ? SystemError{} : LastSystemError();
}

}  // namespace tevigrab::output
