// A file's identity on POSIX systems: its device and inode.
#pragma once

#include <sys/stat.h>

#include "common/file_identity.h"

namespace common {

// Which file status describes.
inline FileIdentity IdentityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            true};
}

}  // namespace common
