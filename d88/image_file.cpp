// Windowed reads of an image file, and reads of an image held in memory.
#include "image_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Several tracks of 1,024-byte sectors, so that a run through the tracks needs a fill for
// every few of them. A larger window saves few reads, and every new page of memory costs
// more than one.
constexpr std::size_t kWindowSize = 64 * 1024;
// A fill far from the last one fetches a track and a bit: a look at one disk after another
// reads little of each, a run through the tracks fills the whole window.
constexpr std::size_t kFirstFill = 16 * 1024;

}  // namespace

ImageFile::Opened ImageFile::Open(const char* path) {
    Source source = OpenSource(path);
    if (!source.opened) return {nullptr, source.error};
    // The system's part reads a stream one byte past the limit, so that a longer one shows.
    if (source.handle == kNoHandle && source.bytes.size() > kMaxStreamedImage) {
        ImageOpenError error;
        error.tooLongForMemory = true;
        return {nullptr, error};
    }
    source.bytes.shrink_to_fit();
    return {std::unique_ptr<ImageFile>(new ImageFile(std::move(source))), {}};
}

std::unique_ptr<ImageFile> ImageFile::Hold(std::vector<std::uint8_t> bytes) {
    Source source;
    source.bytes = std::move(bytes);
    return std::unique_ptr<ImageFile>(new ImageFile(std::move(source)));
}

ImageFile::ImageFile(Source source)
    : handle(source.handle), memory(std::move(source.bytes)), identity(source.identity) {
    if (handle != kNoHandle) window.reset(new std::uint8_t[kWindowSize]);
}

ImageFile::~ImageFile() {
    if (handle != kNoHandle) CloseHandle(handle);
}

std::size_t ImageFile::ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
    if (offset < 0 || count == 0) return 0;
    if (handle == kNoHandle) {
        const auto from = static_cast<std::uint64_t>(offset);
        if (from >= memory.size()) return 0;
        const std::size_t delivered = std::min<std::size_t>(count, memory.size() - from);
        std::memcpy(bytes, memory.data() + from, delivered);
        return delivered;
    }
    const std::int64_t windowEnd = windowStart + static_cast<std::int64_t>(windowLength);
    const bool inWindow =
        offset >= windowStart && offset + static_cast<std::int64_t>(count) <= windowEnd;
    if (!inWindow) {
        if (count > kWindowSize) return ReadFromHandle(handle, offset, bytes, count);
        // Reads near the last fill run through the tracks; one far from it looks at a disk.
        const auto window64 = static_cast<std::int64_t>(kWindowSize);
        const bool near = offset >= windowStart - window64 && offset <= windowEnd + window64;
        const std::size_t fill = std::max(near ? kWindowSize : kFirstFill, count);
        windowStart = offset;
        windowLength = ReadFromHandle(handle, offset, window.get(), fill);
    }
    const auto from = static_cast<std::size_t>(offset - windowStart);
    const std::size_t delivered = std::min(count, windowLength - std::min(from, windowLength));
    std::memcpy(bytes, window.get() + from, delivered);
    return delivered;
}

std::size_t ImageFile::ReadAlone(std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
    const bool inWindow =
        offset >= windowStart && offset + static_cast<std::int64_t>(count) <=
                                     windowStart + static_cast<std::int64_t>(windowLength);
    if (handle == kNoHandle || inWindow || offset < 0) return ReadAt(offset, bytes, count);
    return ReadFromHandle(handle, offset, bytes, count);
}

std::int64_t ImageFile::Length() const {
    return handle == kNoHandle ? static_cast<std::int64_t>(memory.size()) : LengthOfHandle(handle);
}
