// The TEVI-DOS volume layout: geometry, signature, directory records, file placement.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tevidos/area_coverage.h"
#include "tevidos/name_encoding.h"

namespace tevidos {

// Every track holds sectors 1 to 9 of 1,024 bytes (size code 3) on two heads.
constexpr int kSizeCode = 3;
constexpr std::size_t kSectorSize = 1024;
constexpr int kFirstSector = 1;
constexpr int kLastSector = 9;
constexpr int kSectorsPerTrack = kLastSector - kFirstSector + 1;

// Sector ID of a sector, with the track it lies in (cylinder × 2 + head).
struct SectorAddress {
    int track;
    int c;
    int h;
    int r;
};

// SystemArea: track 0, sectors 5 to 9.
constexpr SectorAddress kSystemAreaStart{0, 0, 0, 5};
constexpr std::size_t kSystemAreaSize = 5 * kSectorSize;

// DataArea: tracks 1 to 153, sectors 1 to 9 of each.
constexpr SectorAddress kDataAreaStart{1, 0, 1, 1};
constexpr std::size_t kDataAreaSize = 153 * kSectorsPerTrack * kSectorSize;

// The buffer the DataArea is loaded into is larger than the area; files are cut at its end.
constexpr std::size_t kDataBufferSize = 2048000;

// SystemArea contents.
constexpr std::string_view kSignature = "TEVI-DOS";  // offset 0, no terminator
constexpr std::size_t kDirectoryOffset = 32;
constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kMaxRecords = (kSystemAreaSize - kDirectoryOffset) / kRecordSize;
constexpr std::uint8_t kEndMarker = 0xFF;  // first byte of the record after the last
// The end marker takes a record of its own.
constexpr std::size_t kMaxFiles = kMaxRecords - 1;

// DirEntry record fields.
constexpr std::size_t kNameLength = 8;  // offset 0
constexpr std::size_t kExtensionAt = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kFirstUninterpretedAt = 11;   // 1 byte
constexpr std::size_t kSizeAt = 12;                 // 3 bytes
constexpr std::size_t kSecondUninterpretedAt = 15;  // 1 byte
constexpr std::uint32_t kMaxFileSize = 0xFFFFFF;    // what the 24-bit size holds

// True when the SystemArea begins with the TEVI-DOS signature.
bool HasSignature(const std::uint8_t* systemArea);

// One file of the directory, decoded from its 16-byte record.
struct DirEntry {
    int number = 0;           // position in the whole directory, from 1
    std::string name;         // bytes 0-7, spaces dropped, up to a NUL (see DecodeNames)
    std::string extension;    // bytes 8-10, likewise
    std::uint32_t size = 0;   // bytes 12-14, 24-bit little-endian
    std::uint64_t start = 0;  // DataArea offset: the sizes of all records before, summed
    std::array<std::uint8_t, 8> storedName{};           // bytes 0-7 as the record holds them
    std::array<std::uint8_t, 3> storedExtension{};      // bytes 8-10 likewise
    NameEncoding nameEncoding = NameEncoding::kStored;  // how name and extension read

    std::uint64_t End() const { return start + size; }
};

// The directory as far as it could be walked.
struct Directory {
    std::vector<DirEntry> entries;
    // False when the walk met a record that was not read from the disk before it met
    // the end marker.
    bool complete = true;
    // The SystemArea bytes the directory comes from are [0, bytesUsed): the signature and
    // every record the walk read, the end marker included.
    std::size_t bytesUsed = kDirectoryOffset;
};

// Walks the directory of a loaded SystemArea. read tells which of its bytes came from
// the disk; the walk stops at the end marker, at the first record not wholly read, or
// after the last record that fits.
Directory ReadDirectory(const std::uint8_t* systemArea, const AreaCoverage& read);

// Reads every name and extension of the directory in encoding; with kShiftJis they hold
// UTF-8 afterwards. Each is decoded on its own, with its spaces already dropped.
void DecodeNames(Directory& directory, NameEncoding encoding);

// The name of a record's name and extension fields as the listing shows it, read in
// encoding.
std::string ListedName(const std::uint8_t* name, const std::uint8_t* extension,
                       NameEncoding encoding);

// The name a file is written under: name, a dot, extension (the dot also when the
// extension is empty), made safe to create in the current directory; "." and "..", which
// name folders, as "_" and "__" (see UndottedName).
std::string OutputName(const DirEntry& entry);

// True when the entry's name and extension with their dot are "." or "..": its output name
// is not the name it has.
bool NamedLikeAFolder(const DirEntry& entry);

// The extension as the output name holds it (a '/' stored is listed as '_').
std::string ListedExtension(const DirEntry& entry);

// True when extension equals wanted, ASCII letters compared without case.
bool SameExtension(std::string_view extension, std::string_view wanted);

// The bytes of the data buffer a file is written from: [begin, end).
struct BufferRange {
    std::uint64_t begin;
    std::uint64_t end;
};

// The entry's bytes, cut at the end of the data buffer.
BufferRange FileRange(const DirEntry& entry);

}  // namespace tevidos
