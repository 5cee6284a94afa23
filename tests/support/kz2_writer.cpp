// KZ2 archives laid out byte by byte.
#include "tests/support/kz2_writer.h"

namespace kz2_writer {

// Lays out directory entries and whole archives from computed byte patterns; Archive appends the
// directory and writes entryCount as given, without matching one to the other.
Bytes Entry(bool flipped, std::uint8_t marker18, std::uint8_t marker19) {
    Bytes entry(20);
    for (std::size_t i = 0; i < 18; ++i) {
        // Runs from 0x31 to 0xA8 (i = 17), so neither a byte nor its complement is zero.
        const auto plain = static_cast<std::uint8_t>(0x31 + 7 * i);
        entry[i] = flipped ? static_cast<std::uint8_t>(~plain) : plain;
    }
    entry[18] = marker18;
    entry[19] = marker19;
    return entry;
}

Bytes Archive(std::uint8_t entryCount, std::size_t bodySize, const Bytes& directory) {
    Bytes archive = {'K', 'Z', '2', 'a', 'b', 'c', 'd', 'e', entryCount};
    for (std::size_t i = 0; i < bodySize; ++i)
        archive.push_back(static_cast<std::uint8_t>(0xA1 + i % 29));
    archive.insert(archive.end(), directory.begin(), directory.end());
    return archive;
}

}  // namespace kz2_writer
