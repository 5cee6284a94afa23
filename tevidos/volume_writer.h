// Writing a TEVI-DOS volume beside its reader: the files of a volume changed in memory
// (added, replaced, removed, renamed) and composed into the SystemArea and DataArea again,
// over the same layout the reader reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tevidos/stored_name.h"
#include "tevidos/tevidos.h"

namespace tevidos {

// One file of a volume being changed.
struct VolumeFile {
    StoredName name;
    // Record bytes 11 and 15, which nothing interprets: kept as a record held them, 0 in a
    // new one.
    std::uint8_t byte11 = 0;
    std::uint8_t byte15 = 0;
    std::vector<std::uint8_t> bytes;
};

// A volume's files in directory order, which is also their order in the DataArea.
struct Volume {
    std::vector<VolumeFile> files;

    // The files of a loaded volume whose directory is directory: every file's bytes from
    // the data area (kDataAreaSize bytes, the files lying within it).
    static Volume Of(const std::uint8_t* systemArea, const std::uint8_t* dataArea,
                     const Directory& directory);

    // The first file of name (see SameName); nothing when there is none.
    std::optional<std::size_t> Find(const StoredName& name) const;

    // The bytes of every file together: where the free space of the DataArea begins.
    std::uint64_t UsedBytes() const;

    // Why the files do not fit the volume, with the figures; empty when they do: more than
    // kMaxFiles, a file over kMaxFileSize bytes, or more bytes than the DataArea holds.
    std::string LimitProblem() const;

    // Writes the directory and the files into systemArea and dataArea, which hold the old
    // volume: the records and the end marker's first byte from offset 32 on, the files
    // back to back from offset 0; every other byte of both stays as it was.
    void Compose(std::uint8_t* systemArea, std::uint8_t* dataArea) const;
};

// Makes systemArea (kSystemAreaSize bytes) the area of an empty volume: the signature, the
// uninterpreted bytes zero, and the end marker at once.
void StartVolume(std::uint8_t* systemArea);

// What became of a file added to a volume.
enum class Added {
    kAdded,     // after the last file
    kReplaced,  // in the place of the file of its name, the files after it moved
    kKept,      // the volume's file of its name kept, as asked
};

// Adds file after the last one; a file of its name is replaced in its place, or with
// keepOld kept (the new one is not added).
Added AddFile(Volume& volume, VolumeFile file, bool keepOld);

}  // namespace tevidos
