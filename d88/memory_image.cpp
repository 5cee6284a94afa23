// An image's bytes in a block of malloc's, grown with realloc: a large block is remapped,
// not copied, so growing it never holds the image twice.
#include "d88/memory_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace d88 {

namespace {

constexpr std::size_t kFirstBlock = 1024 * 1024;

}  // namespace

MemoryImage::~MemoryImage() { std::free(block); }

MemoryImage::MemoryImage(MemoryImage&& other) noexcept
    : block(std::exchange(other.block, nullptr)),
      size(std::exchange(other.size, 0)),
      capacity(std::exchange(other.capacity, 0)),
      share(other.share),
      hold(std::move(other.hold)) {}

MemoryImage& MemoryImage::operator=(MemoryImage&& other) noexcept {
    std::swap(block, other.block);
    std::swap(size, other.size);
    std::swap(capacity, other.capacity);
    std::swap(share, other.share);
    std::swap(hold, other.hold);
    return *this;
}

bool MemoryImage::MakeRoom(std::size_t most) {
    if (size < capacity || size >= most) return true;
    Cover(most);
    return Resize(std::min(std::max(capacity * 2, kFirstBlock), most));
}

bool MemoryImage::Append(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return true;
    if (Room() < count) {
        Cover(size + count);
        if (!Resize(size + count)) return false;
    }
    std::memcpy(block + size, bytes, count);
    size += count;
    return true;
}

void MemoryImage::Cover(std::size_t bytes) {
    // All that the block may grow to is taken at once: holds that grew step by step could
    // each wait for another's memory for ever.
    if (share.budget != nullptr && hold.Bytes() < bytes) hold = share.Reserve(bytes);
}

bool MemoryImage::Resize(std::size_t grown) {
    void* const moved = std::realloc(block, grown);
    if (moved == nullptr) return false;
    block = static_cast<std::uint8_t*>(moved);
    capacity = grown;
    return true;
}

}  // namespace d88
