// Windowed reads of an image file.
#include "image_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Larger than a track of 1,024-byte sectors, so that a track scan needs one or two fills.
constexpr std::size_t kWindowSize = 32 * 1024;

}  // namespace

std::unique_ptr<ImageFile> ImageFile::Open(const char* path) {
    Stream stream = OpenStream(path);
    if (!stream) return nullptr;
    return std::unique_ptr<ImageFile>(new ImageFile(std::move(stream)));
}

ImageFile::ImageFile(Stream opened) : stream(std::move(opened)), window(kWindowSize) {
    // Reads go through the window; a second buffer below it would only copy twice.
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);
}

std::size_t ImageFile::ReadFromStream(std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
    if (!SeekTo(stream.get(), offset)) return 0;
    return std::fread(bytes, 1, count, stream.get());
}

std::size_t ImageFile::ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
    if (offset < 0 || count == 0) return 0;
    if (count > window.size()) return ReadFromStream(offset, bytes, count);

    const std::int64_t windowEnd = windowStart + static_cast<std::int64_t>(windowLength);
    const bool inWindow = offset >= windowStart && offset + static_cast<std::int64_t>(count) <= windowEnd;
    if (!inWindow) {
        windowStart = offset;
        windowLength = ReadFromStream(offset, window.data(), window.size());
    }
    const auto from = static_cast<std::size_t>(offset - windowStart);
    const std::size_t delivered = std::min(count, windowLength - std::min(from, windowLength));
    std::memcpy(bytes, window.data() + from, delivered);
    return delivered;
}
