// Which file a path reaches, told apart from every other whatever name, link or spelling
// leads to it.
#pragma once

#include <cstdint>

struct FileIdentity {
    std::uint64_t volume = 0;  // the device; on Windows the volume serial number
    std::uint64_t file = 0;    // the inode; on Windows the file index
    bool known = false;        // false when the system could not tell

    bool IsSameFile(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && file == other.file;
    }
};
