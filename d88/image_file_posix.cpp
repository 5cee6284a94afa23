// Image file access on POSIX systems: fopen, refusing folders, and 64-bit fseeko.
#include <sys/stat.h>
#include <sys/types.h>

#include <limits>

#include "image_file.h"

ImageFile::Stream ImageFile::OpenStream(const char* path) {
    Stream stream(std::fopen(path, "rb"));
    // A folder opens for reading here, but holds no image.
    struct stat status {};
    if (stream && (fstat(fileno(stream.get()), &status) != 0 || S_ISDIR(status.st_mode))) {
        stream.reset();
    }
    return stream;
}

bool ImageFile::SeekTo(std::FILE* file, std::int64_t offset) {
    if (offset < 0 || offset > std::numeric_limits<off_t>::max()) return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}
