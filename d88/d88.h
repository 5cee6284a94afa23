// Read access to D88 floppy disk images: disk index, disk headers, sectors by ID.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "d88/image_file.h"

namespace d88 {

// Reads the disks of one D88 image file by sector ID, singly or as runs that step
// across tracks the way a controller does. Never writes the image and never prints.
class D88 {
  public:
    static constexpr int kMaxDisks = 64;
    static constexpr int kTrackCount = 164;
    static constexpr int kDiskHeaderSize = 688;
    static constexpr int kSectorHeaderSize = 16;
    static constexpr int kDiskNameLength = 16;
    // A track's sector count is 16 bits, so a scan never looks at more headers than this.
    static constexpr int kMaxSectorHeaders = 65536;

    // Sector statuses (SectorHeader byte 8) of a sector the controller read without error.
    static constexpr std::uint8_t kStatusNormal = 0x00;
    static constexpr std::uint8_t kStatusDeletedData = 0x10;  // normal, with a deleted data mark

    // True when the status says the controller met an error reading the sector (a CRC
    // error, a missing mark, ...), so that the bytes it delivered may be wrong.
    static constexpr bool IsDamaged(std::uint8_t status) {
        return status != kStatusNormal && status != kStatusDeletedData;
    }

    // Why a file is no D88 image as it stands, as far as its bytes tell.
    enum class ImageProblem {
        kNone,
        kEmpty,               // it holds no byte
        kShorterThanHeader,   // it ends before its first disk header does
        kZipArchive,          // it begins as a zip archive does
        kJpegImage,           // it begins as a JPEG picture does
        kPngImage,            // it begins as a PNG picture does
        kDiskSizeBeyondFile,  // a disk's size field reaches past the end of the file
    };

    // No file, no disk selected, sectors numbered 1 to 16.
    D88();

    // Opens the image at path (UTF-8; "-" for the standard input), or the one a search of
    // folders found at place (see ImageFile::FoundPlace), and indexes its disks; with a
    // null path closes the image. False only when the file cannot be opened (see
    // OpenError). An image held in memory (from a pipe, unpacked) takes its memory from
    // memory's budget. Selects no disk.
    bool Open(const char* path, common::MemoryShare memory = {},
              const ImageFile::FoundPlace& place = {});

    // Closes any image and indexes the disks of bytes where they lie, with no copy of them:
    // the caller keeps them, neither moved nor resized, while the image is open. Selects
    // no disk.
    void OpenInPlace(const std::vector<std::uint8_t>& bytes);

    // Indexes the disks of the image whose bytes were unpacked from an archive, as Open with
    // a path does, gzip unpacked too; false when they do not unpack (see OpenError).
    bool Open(MemoryImage bytes, common::MemoryShare memory);

    // Why the last Open with a path or unpacked bytes failed.
    const ImageOpenError& OpenError() const { return openError; }

    // Why the open image is no D88 image as it stands; kNone when its disks lie within it.
    ImageProblem Problem() const;

    // The system's error for the first read of the image that failed (EIO from a failing
    // disk); none while every read has given what the file holds, and with no file.
    common::SystemError ReadError() const {
        return file ? file->ReadError() : common::SystemError{};
    }

    // Loads the header of disk index (from 0); false with no file or no such disk.
    bool SelectDisk(int index);

    // Sets the sector numbers that begin and end every track, for the steps of ReadSectors
    // and NextSector.
    void SetSectorRange(int first, int last);

    // Where a sector lies: its track (cylinder × 2 + head) and its ID but the size code.
    struct SectorPlace {
        int track;
        int c;
        int h;
        int r;
    };

    // The sector a run of reads steps to after sector: the next sector number, or after the
    // last of the sector range the first one of the next track (the other head, or head 0 of
    // the next cylinder), as a controller steps.
    SectorPlace NextSector(SectorPlace sector) const;

    // Where the data of a sector lies in the image file, and what the image says of it.
    struct SectorData {
        std::int64_t at;      // file offset of its first data byte
        int length;           // data length its header gives (the file may end before)
        std::uint8_t status;  // what the controller reported reading it
    };

    // The sector with ID (c, h, r, n) in the given track of the selected disk; nothing when
    // the track or the sector is not there.
    std::optional<SectorData> FindSector(int track, int c, int h, int r, int n);

    // Reads up to length data bytes of the sector with ID (c, h, r, n) in the given track
    // of the selected disk. Returns the number of bytes delivered into buffer: 0 when the
    // track or the sector is not there, fewer than asked when the image ends inside it.
    int ReadSector(int track, int c, int h, int r, int n, std::uint8_t* buffer, int length);

    // Reads length bytes of consecutive sectors, starting at ID (c, h, r, n) in track, and
    // returns the bytes delivered by whole steps; it stops at the first sector that is
    // missing or short.
    int ReadSectors(int track, int c, int h, int r, int n, std::uint8_t* buffer, int length);

    // The status byte of the sector the last ReadSector (or the last step of ReadSectors)
    // found, as the image records it; -1 when that read found no sector.
    int LastSectorStatus() const { return lastSectorStatus; }

    // Whether an image is open: none after construction, a failed Open or Open with no path.
    bool IsOpen() const { return file != nullptr; }
    // True when the open image was compressed with gzip and is read as unpacked.
    bool ImageCompressed() const { return file && file->Compressed(); }
    // The bytes of the whole image file, as they stand: up to count of them from offset on
    // into bytes; returns how many it held. Nothing without a file. Another thread may call
    // it while this one reads disks and sectors, as long as the image stays open.
    std::size_t ReadImage(std::int64_t offset, std::uint8_t* bytes, std::size_t count) const {
        return file ? file->ReadShared(offset, bytes, count) : 0;
    }
    // The length of the image file in bytes; 0 with no file.
    std::int64_t ImageLength() const { return file ? file->Length() : 0; }
    // Which file the open image is, so that nothing replaces it; unknown with no file.
    common::FileIdentity ImageIdentity() const {
        return file ? file->Identity() : common::FileIdentity{};
    }
    // The image was unpacked from gzip data followed by bytes that begin no gzip member,
    // which were left aside.
    bool BytesLeftAside() const { return file && file->BytesLeftAside(); }
    int DiskCount() const { return diskCount; }
    // Where Open found the header of disk index: the disks lie back to back, each as long as
    // its header says.
    std::int64_t DiskOffset(int index) const { return diskOffset.at(static_cast<unsigned>(index)); }
    int DiskSize() const { return diskSize; }
    // Where the selected disk's header lies; -1 when no disk is selected.
    std::int64_t DiskBase() const { return diskBase; }
    int MediaType() const { return mediaType; }
    // The write-protect flag (header byte 26) of the selected disk; 0 when none is selected.
    int WriteProtect() const { return writeProtect; }
    const char* DiskName() const { return diskName.data(); }
    int FirstSector() const { return firstSector; }
    int LastSector() const { return lastSector; }

  private:
    // Where one sector of the indexed track lies in the file.
    struct IndexedSector {
        std::uint8_t id[4];  // C, H, R, N
        std::int64_t dataAt;
        int dataLength;
        std::uint8_t status;
    };

    // Closes the image and forgets its disks.
    void Close();
    void IndexDisks();
    void DeselectDisk();
    // Scans the track's sector headers from its first one into trackSectors.
    void IndexTrack(int track);

    std::unique_ptr<ImageFile> file;
    ImageOpenError openError;
    std::int32_t diskCount = 0;
    std::int32_t firstSector = 1;
    std::int32_t lastSector = 16;
    std::array<std::int64_t, kMaxDisks> diskOffset{};     // file offset of each disk's header
    std::int32_t diskSize = 0;                            // size field of the selected disk
    std::int64_t diskBase = -1;                           // file offset of the selected disk
    std::array<std::int32_t, kTrackCount> trackOffset{};  // from the selected disk's header
    std::int32_t mediaType = -1;
    std::int32_t writeProtect = 0;                     // write-protect flag of the selected disk
    std::array<char, kDiskNameLength + 1> diskName{};  // always NUL-terminated

    // The sectors of the track scanned last, so that a run of reads in one track scans it
    // once; -1 when none is indexed.
    int indexedTrack = -1;
    std::vector<IndexedSector> trackSectors;
    int lastSectorStatus = -1;
};

}  // namespace d88
