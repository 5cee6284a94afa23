// The bytes of an image held in memory, in one block that grows in place where the system
// can, so that an image read whole from a pipe or unpacked takes about its own size; the
// memory taken from the run's budget before the block grows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/memory_budget.h"

namespace d88 {

class MemoryImage {
  public:
    MemoryImage() = default;
    // Bytes whose memory comes from share: the most they may grow to is taken from it, and
    // what they do not take is given back by Settle.
    explicit MemoryImage(common::MemoryShare from) : share(from) {}
    ~MemoryImage();
    MemoryImage(MemoryImage&& other) noexcept;
    MemoryImage& operator=(MemoryImage&& other) noexcept;
    MemoryImage(const MemoryImage&) = delete;
    MemoryImage& operator=(const MemoryImage&) = delete;

    // Makes room after the bytes for more of them, up to most bytes in all: the block
    // doubles, from 1 MiB, but never past most. Waits first until the share lets it hold
    // most bytes. False when there is no memory for it; true with no room when most bytes
    // are there.
    bool MakeRoom(std::size_t most);

    // Puts count bytes after the others; false, changing nothing, when there is no memory
    // for them.
    bool Append(const std::uint8_t* bytes, std::size_t count);

    // Where the next bytes go, and how many fit there.
    std::uint8_t* End() { return block + size; }
    std::size_t Room() const { return capacity - size; }
    // Counts count bytes put at End().
    void Grew(std::size_t count) { size += count; }

    // No more bytes come: the memory taken from the share for more is given back.
    void Settle() { hold.Keep(capacity); }

    const std::uint8_t* Data() const { return block; }
    std::size_t Size() const { return size; }

  private:
    // Takes memory for bytes in all from the share, unless it is held already.
    void Cover(std::size_t bytes);
    // Makes the block grown bytes long; false, changing nothing, when there is no memory.
    bool Resize(std::size_t grown);

    std::uint8_t* block = nullptr;  // from malloc: realloc may move its pages, not copy them
    std::size_t size = 0;
    std::size_t capacity = 0;
    common::MemoryShare share;
    common::MemoryBudget::Hold hold;  // what the block may grow to
};

}  // namespace d88
