// Windowed reads of an image file.
#include "image_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Several tracks of 1,024-byte sectors, so that a track scan needs one fill or two. A
// larger window saves few reads, and every new page of memory costs more than one.
constexpr std::size_t kWindowSize = 64 * 1024;

}  // namespace

std::unique_ptr<ImageFile> ImageFile::Open(const char* path) {
    Stream stream = OpenStream(path);
    if (!stream) return nullptr;
    return std::unique_ptr<ImageFile>(new ImageFile(std::move(stream)));
}

ImageFile::ImageFile(Stream opened)
    : stream(std::move(opened)), window(new std::uint8_t[kWindowSize]) {
    // Reads go through the window; a second buffer below it would only copy twice.
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);
}

std::size_t ImageFile::ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
    if (offset < 0 || count == 0) return 0;
    const std::int64_t windowEnd = windowStart + static_cast<std::int64_t>(windowLength);
    const bool inWindow = offset >= windowStart && offset + static_cast<std::int64_t>(count) <= windowEnd;
    if (!inWindow) {
        if (count > kWindowSize) return ReadFromStream(stream.get(), offset, bytes, count);
        windowStart = offset;
        windowLength = ReadFromStream(stream.get(), offset, window.get(), kWindowSize);
    }
    const auto from = static_cast<std::size_t>(offset - windowStart);
    const std::size_t delivered = std::min(count, windowLength - std::min(from, windowLength));
    std::memcpy(bytes, window.get() + from, delivered);
    return delivered;
}
