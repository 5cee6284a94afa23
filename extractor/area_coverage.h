// Which bytes of a disk area, read sector by sector, really came from the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The record of one area read: how many bytes each of its sectors delivered, in order.
namespace tevidos {

class AreaCoverage {
public:
    explicit AreaCoverage(std::size_t bytesPerSector) : sectorSize(bytesPerSector) {}

    // An area of length bytes whose every byte was read.
    static AreaCoverage Complete(std::size_t length, std::size_t sectorSize);

    // Records the next sector of the area, which delivered its first delivered bytes.
    void AddSector(std::size_t delivered);

    // How many of the bytes in [begin, end) came from the disk; bytes past the area count
    // as not read.
    std::uint64_t BytesRead(std::uint64_t begin, std::uint64_t end) const;

private:
    std::size_t sectorSize;
    std::vector<std::size_t> delivered;
};

}  // namespace tevidos
