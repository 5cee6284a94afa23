// The catalogue of a run: JSON Lines on standard output, one object for each image, each
// disk and each file it read, for collectors to search, compare and check against
// preservation lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checksums.h"

namespace catalogue {

// An image that was opened.
struct ImageEntry {
    std::string path;   // as given (UTF-8)
    std::int64_t size;  // bytes
    Checksums checksums;
    int disks;  // how many it holds
};

// A disk of an image.
struct DiskEntry {
    std::string image;
    int disk;
    std::string name;  // decoded with -j
    std::string media;
    bool writeProtected;
    bool teviDos;
    // For a TEVI-DOS volume: whether its directory was read to its end, and the statuses of
    // the damaged sectors it came from.
    std::optional<bool> directoryComplete;
    std::vector<std::uint8_t> directoryDamagedStatuses;
    std::string error;  // why its header could not be read; empty when it could
};

// A file of a volume.
struct FileEntry {
    std::string image;
    int disk;
    int number;
    std::string name;             // the output name, decoded with -j
    std::string storedName;       // the record's 8 name bytes
    std::string storedExtension;  // its 3 extension bytes
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t size;
    std::uint64_t unreadBytes;
    std::uint64_t damagedBytes;
    std::vector<std::uint8_t> damagedStatuses;
    Checksums checksums;  // of the bytes the image gives for it
    std::string result;   // "written", "unchanged", "kept", "listed" or "error"
    std::string path;     // where it was written; empty when nowhere
    std::string error;    // with "error": the error line's text and reason
};

// The text with each byte that is not part of a UTF-8 character replaced by U+FFFD, so that
// every string of the catalogue is valid JSON text.
std::string ValidUtf8(std::string_view text);

// Writes one line for the image; for one that could not be opened, its path and why.
void WriteImage(const ImageEntry& image);
void WriteImageError(const std::string& path, const std::string& error);

// Writes one line for the disk.
void WriteDisk(const DiskEntry& disk);

// Writes one line for the file.
void WriteFile(const FileEntry& file);

}  // namespace catalogue
