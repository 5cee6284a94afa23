// Writes that go on until every byte is taken.
#include "common/write_all_posix.h"

#include <unistd.h>

#include <cerrno>

namespace common {

SystemError WriteAll(int file, const void* bytes, std::size_t count) {
    const auto* const from = static_cast<const char*>(bytes);
    for (std::size_t done = 0; done < count;) {
        const ssize_t wrote = write(file, from + done, count - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return LastSystemError();
        // A file system that takes nothing without saying why has no room left.
        if (wrote == 0) return {ENOSPC};
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

}  // namespace common
