// Which bytes of a disk area, read sector by sector, really came from the disk, and which
// of those came from sectors the image marks as damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tevidos {

// The bytes of a range that came from damaged sectors.
struct Damage {
    std::uint64_t bytes = 0;             // delivered bytes of damaged sectors in the range
    std::vector<std::uint8_t> statuses;  // the distinct statuses of those sectors, ascending
};

// The record of one area read: how many bytes each of its sectors delivered, and the
// status the image gives each, in order.
class AreaCoverage {
  public:
    // What one sector of the area gave.
    struct SectorRead {
        std::size_t delivered;  // bytes, up to the sector's size
        std::uint8_t status;
    };

    explicit AreaCoverage(std::size_t bytesPerSector) : sectorSize(bytesPerSector) {}

    // An area of length bytes whose every byte was read from sectors without error.
    static AreaCoverage Complete(std::size_t length, std::size_t sectorSize);

    // Records the next sector of the area, which delivered its first delivered bytes and
    // carries the given status.
    void AddSector(std::size_t delivered, std::uint8_t status);

    // How many of the bytes in [begin, end) came from the disk; bytes past the area count
    // as not read.
    std::uint64_t BytesRead(std::uint64_t begin, std::uint64_t end) const;

    // Which of the bytes in [begin, end) that came from the disk came from damaged
    // sectors. Bytes not delivered are never counted here, only as not read.
    Damage DamageIn(std::uint64_t begin, std::uint64_t end) const;

    // Every sector of the area, in the order read.
    const std::vector<SectorRead>& Sectors() const { return sectors; }

  private:
    // Calls visit(read, count) for the record of every sector that delivered count > 0
    // bytes of [begin, end).
    template <typename Visit>
    void ForEachDelivered(std::uint64_t begin, std::uint64_t end, Visit visit) const;

    std::size_t sectorSize;
    std::vector<SectorRead> sectors;
};

}  // namespace tevidos
