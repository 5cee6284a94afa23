// Image files in the browser: the File objects the page was given, found by the path the
// page gave each. The worker reads each File whole, a few ahead of the walk (one read of a
// whole File costs far less than the reader's many small ones, each a trip to the browser's
// store of files); the image is then read from memory, as an image from a pipe is.
#include <emscripten.h>

#include <algorithm>
#include <cerrno>

#include "d88/image_file.h"

namespace d88 {

namespace {

// How the worker fared with the File given under path (Module.imageFiles): its size when
// its bytes are at hand, else one of the reasons below; -1 for any other: no File was given
// under path, or it is gone since.
constexpr double kUnreadable = -2;  // the browser may not read it
constexpr double kTooLong = -3;     // larger than any image held in memory may be
EM_JS(double, GivenFileSize, (const char* path),
      { return Module.imageFiles.size(UTF8ToString(path)); });

// Copies count bytes of the File given under path, from offset on, into bytes.
EM_JS(void, CopyGivenFile, (const char* path, double offset, double count, std::uint8_t* bytes), {
    const given = Module.imageFiles.bytes(UTF8ToString(path));
    HEAPU8.set(given.subarray(offset, offset + count), bytes);
});

}  // namespace

ImageFile::Source ImageFile::OpenSource(const char* path, common::MemoryShare memory,
                                        const FoundPlace&) {
    Source source(memory);
    const double size = GivenFileSize(path);
    if (size < 0) {
        source.error.error = {static_cast<unsigned long>(size == kUnreadable ? EACCES
                                                         : size == kTooLong  ? EFBIG
                                                                             : ENOENT)};
        return source;
    }
    const auto length = static_cast<std::size_t>(size);
    while (source.bytes.Size() < length) {
        if (!source.bytes.MakeRoom(length)) {
            source.error.error = NoMemoryError();
            return source;
        }
        const std::size_t part = std::min(source.bytes.Room(), length - source.bytes.Size());
        CopyGivenFile(path, static_cast<double>(source.bytes.Size()), static_cast<double>(part),
                      source.bytes.End());
        source.bytes.Grew(part);
    }
    source.opened = true;
    return source;
}

// Every File is read whole, so no handle is ever made: these are never called.
std::size_t ImageFile::ReadFromHandle(std::intptr_t, std::int64_t, std::uint8_t*, std::size_t,
                                      common::SystemError&) {
    return 0;
}

std::int64_t ImageFile::LengthOfHandle(std::intptr_t) { return 0; }

void ImageFile::CloseHandle(std::intptr_t) {}

common::SystemError ImageFile::NoMemoryError() { return {ENOMEM}; }

}  // namespace d88
