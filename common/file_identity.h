// Which file a path reaches, told apart from every other whatever name, link or spelling
// leads to it.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

struct FileIdentity {
    std::uint64_t volume = 0;  // the device; on Windows the volume serial number
    std::uint64_t file = 0;    // the inode; on Windows the file index
    bool known = false;        // false when the system could not tell

    bool IsSameFile(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && file == other.file;
    }
};

// Files known by their identities; one the system could not tell is never among them.
class FileIdentities {
  public:
    void Add(const FileIdentity& file) {
        if (file.known) files.emplace(file.volume, file.file);
    }
    bool Holds(const FileIdentity& file) const {
        return file.known && files.count({file.volume, file.file}) != 0;
    }

  private:
    std::set<std::pair<std::uint64_t, std::uint64_t>> files;
};
