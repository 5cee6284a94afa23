// Entry-by-entry complement of a KZ2 archive directory.
#include "scrambler/directory_scrambler.h"

namespace scrambler {

namespace {

constexpr std::size_t kMarkerFirst = 18;
constexpr std::size_t kMarkerSecond = 19;

void ScrambleEntry(std::uint8_t* entry) {
    for (std::size_t i = 0; i < kEntrySize; ++i) {
        // The marker is tested before every byte, so complementing byte 18 decides
        // whether byte 19 is complemented too.
        if (entry[kMarkerFirst] != 0 && entry[kMarkerSecond] != 0) return;
        entry[i] = static_cast<std::uint8_t>(~entry[i]);
    }
}

}  // namespace

void ScrambleDirectory(std::uint8_t* directory, std::size_t size) {
    for (std::size_t start = 0; start + kEntrySize <= size; start += kEntrySize) {
        ScrambleEntry(directory + start);
    }
}

}  // namespace scrambler
