// Windowed reads of an image file, reads of an image held in memory, and the unpacking of
// one compressed with gzip.
#include "d88/image_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "d88/gzip_image.h"

namespace d88 {

namespace {

// Several tracks of 1,024-byte sectors, so that a run through the tracks needs a fill for
// every few of them. A larger window saves few reads, and every new page of memory costs
// more than one.
constexpr std::size_t kWindowSize = 64 * 1024;
// A fill far from the last one fetches a track and a bit: a look at one disk after another
// reads little of each, a run through the tracks fills the whole window.
constexpr std::size_t kFirstFill = 16 * 1024;

// Copies up to count of the held bytes from offset on into bytes; returns how many they
// had there.
std::size_t CopyOut(const std::uint8_t* held, std::size_t heldCount, std::int64_t offset,
                    std::uint8_t* bytes, std::size_t count) {
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= heldCount) return 0;
    const auto from = static_cast<std::size_t>(offset);
    const std::size_t delivered = std::min(count, heldCount - from);
    std::memcpy(bytes, held + from, delivered);
    return delivered;
}

}  // namespace

ImageFile::Opened ImageFile::Open(const char* path, common::MemoryShare memory,
                                  const FoundPlace& place, bool unpack) {
    Source source = OpenSource(path, memory, place);
    if (!source.opened) return {nullptr, source.error};
    source.bytes.Settle();
    // The system's part reads a stream one byte past the limit, so that a longer one shows.
    if (source.handle == kNoHandle && source.bytes.Size() > kMaxStreamedImage) {
        ImageOpenError error;
        error.tooLongForMemory = true;
        return {nullptr, error};
    }
    const std::optional<ImageOpenError> unpacking = unpack ? Unpack(source, memory) : std::nullopt;
    if (unpacking) return {nullptr, *unpacking};
    return {std::unique_ptr<ImageFile>(new ImageFile(std::move(source))), {}};
}

std::optional<ImageOpenError> ImageFile::Unpack(Source& source, common::MemoryShare memory) {
    std::uint8_t start[3] = {};
    common::SystemError readFailed;
    const std::size_t got = source.handle != kNoHandle
                                ? ReadFromHandle(source.handle, 0, start, sizeof start, readFailed)
                                : std::min(source.bytes.Size(), sizeof start);
    // An empty image held in memory has no block to copy from.
    if (source.handle == kNoHandle && got > 0) std::memcpy(start, source.bytes.Data(), got);
    // A file whose first bytes cannot be read is no image to open.
    if (readFailed) {
        CloseHandle(source.handle);
        source.handle = kNoHandle;
        ImageOpenError error;
        error.error = readFailed;
        return error;
    }
    if (!LooksGzipped(start, got)) return std::nullopt;

    const ReadCompressed read = [&source, &readFailed](std::int64_t offset, std::uint8_t* bytes,
                                                       std::size_t count) -> std::size_t {
        if (source.handle != kNoHandle) {
            return ReadFromHandle(source.handle, offset, bytes, count, readFailed);
        }
        return CopyOut(source.bytes.Data(), source.bytes.Size(), offset, bytes, count);
    };
    MemoryImage unpacked(memory);
    const Unpacked result = UnpackGzip(read, unpacked, kMaxStreamedImage);
    unpacked.Settle();
    if (source.handle != kNoHandle) CloseHandle(source.handle);
    source.handle = kNoHandle;
    source.bytes = std::move(unpacked);
    ImageOpenError error;
    error.compressed = true;
    // Compressed data that could not be read is no damage of its own.
    if (readFailed && result != Unpacked::kWhole) {
        error.error = readFailed;
        return error;
    }
    switch (result) {
        case Unpacked::kWhole:
            source.compressed = true;
            return std::nullopt;
        case Unpacked::kBytesLeftAside:
            source.bytesLeftAside = true;
            return std::nullopt;
        case Unpacked::kTooLong:
            error.tooLongForMemory = true;
            break;
        case Unpacked::kDamaged:
            error.damagedCompression = true;
            break;
        case Unpacked::kNoMemory:
            error.error = NoMemoryError();
            break;
    }
    return error;
}

std::unique_ptr<ImageFile> ImageFile::View(const std::uint8_t* bytes, std::size_t count) {
    std::unique_ptr<ImageFile> viewing(new ImageFile(Source{}));
    viewing->held = bytes;
    viewing->heldCount = count;
    return viewing;
}

ImageFile::Opened ImageFile::Hold(MemoryImage bytes, common::MemoryShare memory) {
    Source source;
    source.bytes = std::move(bytes);
    const std::optional<ImageOpenError> unpacking = Unpack(source, memory);
    if (unpacking) return {nullptr, *unpacking};
    return {std::unique_ptr<ImageFile>(new ImageFile(std::move(source))), {}};
}

ImageFile::ImageFile(Source source)
    : handle(source.handle),
      memory(std::move(source.bytes)),
      held(memory.Data()),
      heldCount(memory.Size()),
      identity(source.identity),
      bytesLeftAside(source.bytesLeftAside),
      compressed(source.compressed) {
    if (handle != kNoHandle) window.reset(new std::uint8_t[kWindowSize]);
}

ImageFile::~ImageFile() {
    if (handle != kNoHandle) CloseHandle(handle);
}

std::size_t ImageFile::ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
    if (handle == kNoHandle || offset < 0 || count == 0) return ReadShared(offset, bytes, count);
    const std::int64_t windowEnd = windowStart + static_cast<std::int64_t>(windowLength);
    const bool inWindow =
        offset >= windowStart && offset + static_cast<std::int64_t>(count) <= windowEnd;
    if (!inWindow) {
        if (count > kWindowSize) return ReadNoting(offset, bytes, count);
        // Reads near the last fill run through the tracks; one far from it looks at a disk.
        const auto window64 = static_cast<std::int64_t>(kWindowSize);
        const bool near = offset >= windowStart - window64 && offset <= windowEnd + window64;
        const std::size_t fill = std::max(near ? kWindowSize : kFirstFill, count);
        windowStart = offset;
        windowLength = ReadNoting(offset, window.get(), fill);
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
    if (inWindow || handle == kNoHandle) return ReadAt(offset, bytes, count);
    return offset < 0 || count == 0 ? 0 : ReadNoting(offset, bytes, count);
}

std::size_t ImageFile::ReadNoting(std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
    common::SystemError error;
    const std::size_t got = ReadFromHandle(handle, offset, bytes, count, error);
    if (error && !readError) readError = error;
    return got;
}

std::size_t ImageFile::ReadShared(std::int64_t offset, std::uint8_t* bytes,
                                  std::size_t count) const {
    if (offset < 0 || count == 0) return 0;
    // A failed read on another thread gives fewer bytes: the reader's own reads tell why.
    common::SystemError error;
    if (handle != kNoHandle) return ReadFromHandle(handle, offset, bytes, count, error);
    return CopyOut(held, heldCount, offset, bytes, count);
}

std::int64_t ImageFile::Length() const {
    return handle == kNoHandle ? static_cast<std::int64_t>(heldCount) : LengthOfHandle(handle);
}

}  // namespace d88
