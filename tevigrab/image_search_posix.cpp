// Folders read on POSIX systems with opendir and readdir; each entry looked at without
// following a link, and a link followed only to tell whether it reaches a file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "image_search.h"
#include "system_error.h"

// A path that cannot be looked up, such as a missing one or a dangling link, counts as no folder.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ReadFolder(const std::string& path, std::vector<FolderEntry>& entries, std::string& error) {
    DIR* const folder = opendir(path.c_str());
    if (folder == nullptr) {
        error = DescribeSystemError(LastSystemError());
        return false;
    }
    // The descriptor belongs to folder and ends with closedir; fstatat looks names up relative to
    // it, so no path is joined.
    const int descriptor = dirfd(folder);
    // readdir returns null both at the end and on failure; only errno tells them apart.
    errno = 0;
    for (const dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat status {};
        if (fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A link to a folder shows here as a link, so Search cannot loop through one.
        if (S_ISDIR(status.st_mode)) {
            entries.push_back({name, true});
        } else if (S_ISREG(status.st_mode) ||
                   (S_ISLNK(status.st_mode) && fstatat(descriptor, name, &status, 0) == 0 &&
                    S_ISREG(status.st_mode))) {
            entries.push_back({name, false});
        }
        errno = 0;
    }
    // Saved first, since closedir may change errno.
    const int failure = errno;
    closedir(folder);
    // Entries read before the failure stay in the vector; Search drops them.
    if (failure != 0) {
        error = DescribeSystemError({static_cast<unsigned long>(failure)});
        return false;
    }
    return true;
}
