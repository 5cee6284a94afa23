// Image file access on POSIX systems: fopen, refusing folders, 64-bit pread, and the
// device and inode.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "file_identity_posix.h"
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

std::size_t ImageFile::ReadFromStream(std::FILE* file, std::int64_t offset, std::uint8_t* bytes,
                                      std::size_t count) {
    // The stream is unbuffered and only ever read here, so its descriptor serves alone:
    // one call per read, with no seek before it.
    const int descriptor = fileno(file);
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        if (at < 0 || at > std::numeric_limits<off_t>::max()) break;
        const ssize_t got = pread(descriptor, bytes + done, count - done, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

FileIdentity ImageFile::IdentityOfStream(std::FILE* file) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0) return {};
    return IdentityOf(status);
}
