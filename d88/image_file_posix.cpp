// Image file access on POSIX systems: fopen and 64-bit fseeko.
#include "image_file.h"

#include <sys/types.h>

#include <limits>

namespace image_file {

File OpenForReading(const char* path) { return File(std::fopen(path, "rb")); }

bool SeekTo(std::FILE* file, std::int64_t offset) {
    if (offset < 0 || offset > std::numeric_limits<off_t>::max()) return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool SeekBy(std::FILE* file, std::int64_t distance) {
    return fseeko(file, static_cast<off_t>(distance), SEEK_CUR) == 0;
}

}  // namespace image_file
