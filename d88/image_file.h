// An image file open for reading at byte offsets: through a window that keeps the reader's
// many small, nearby reads from each costing a system call, or, for an image that cannot
// be read at offsets (a pipe, a terminal) or that is compressed with gzip, from a copy of
// all its bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "common/system_error.h"
#include "d88/memory_image.h"

namespace d88 {

class FoundFolder;

// Why an image could not be opened.
struct ImageOpenError {
    common::SystemError error;  // the system's reason, when it gave one (no memory to hold it, too)
    // A pipe, or a compressed image unpacked, that held more than kMaxStreamedImage bytes.
    bool tooLongForMemory = false;
    bool compressed = false;          // the image is compressed with gzip
    bool damagedCompression = false;  // its gzip data does not unpack whole
    bool notRegularFile = false;      // found in a folder, it is no regular file (any more)
    bool reading = false;             // it was opened, and error came of reading it
    bool folder = false;              // the path names a folder, which holds no image
};

// A file opened for binary reading.
class ImageFile {
  public:
    // The most bytes an image read from a pipe, or unpacked, may have: it is held in memory
    // whole. 64 disks of the largest common size fit well within it.
    static constexpr std::size_t kMaxStreamedImage = 128 * 1024 * 1024;

    // What came of opening an image file.
    struct Opened {
        std::unique_ptr<ImageFile> file;  // null when it could not be opened
        ImageOpenError error;
    };

    // Where an image lies that a search of folders found: the folder searched, as it was
    // given, and the names below it down to the image's own, the last. No folder below the
    // one searched is reached through a link, and only a regular file is read there, so
    // that nothing put in the image's place meanwhile redirects or stalls the run.
    struct FoundPlace {
        std::string folder;
        std::vector<std::string> names;  // none for an image named itself
        // For an image (no archive) the search counted there: the folder that holds it, as
        // the search reached it, opened once for all the images counted in it (see
        // FoundFolder); else the folders are opened by their names.
        std::shared_ptr<FoundFolder> held;
    };

    // Opens the file at path (UTF-8 on every system), "-" for the standard input, or the
    // image found at place when it names one; the opening never waits (a pipe named by
    // the user waits for its writer). A folder is no image; one compressed with gzip is
    // unpacked, unless unpack is false (a file read as its bytes stand). An image held in
    // memory takes its memory from memory's budget, waiting for it.
    static Opened Open(const char* path, common::MemoryShare memory = {},
                       const FoundPlace& place = {}, bool unpack = true);

    // An image whose count bytes at bytes the caller keeps where they are while it is open:
    // read where they lie, with no copy of them.
    static std::unique_ptr<ImageFile> View(const std::uint8_t* bytes, std::size_t count);

    // An image whose bytes were unpacked from an archive: read from memory, and itself
    // unpacked when compressed with gzip, into memory from the share.
    static Opened Hold(MemoryImage bytes, common::MemoryShare memory);

    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Copies up to count bytes from offset on into bytes; returns how many the file held.
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count);

    // Copies up to count bytes from offset on into bytes, as ReadAt does, but for a read that
    // stands alone (a disk header, far from the next read): what the window does not hold
    // is read at its size, and the window is left as it is.
    std::size_t ReadAlone(std::int64_t offset, std::uint8_t* bytes, std::size_t count);

    // Copies up to count bytes from offset on into bytes, straight from the file or from the
    // bytes held, never through the window: another thread may read so while the image's
    // disks are read.
    std::size_t ReadShared(std::int64_t offset, std::uint8_t* bytes, std::size_t count) const;

    // The number of bytes the file holds.
    std::int64_t Length() const;

    // The system's error for the first read through ReadAt or ReadAlone that failed, as a
    // failing disk fails one (EIO): none while every read has given what the file holds.
    common::SystemError ReadError() const { return readError; }

    // Which file is open; unknown for an image read from a pipe or handed over, which
    // nothing can replace.
    common::FileIdentity Identity() const { return identity; }

    // The image was compressed with gzip, and bytes after its data that begin no gzip
    // member (and are not all zeros) were left aside, as zcat leaves them.
    bool BytesLeftAside() const { return bytesLeftAside; }
    // True when the file was compressed with gzip: its bytes are the unpacked image's.
    bool Compressed() const { return compressed; }

  private:
    // What the system's part opened: a handle that reads at offsets, or all the bytes.
    struct Source {
        Source() = default;
        explicit Source(common::MemoryShare memory) : bytes(memory) {}

        std::intptr_t handle = kNoHandle;  // a descriptor on POSIX, a HANDLE on Windows
        MemoryImage bytes;                 // when there is no handle
        common::FileIdentity identity;
        ImageOpenError error;
        bool opened = false;
        bool bytesLeftAside = false;  // after gzip data
        bool compressed = false;      // its bytes were unpacked from gzip
    };

    static constexpr std::intptr_t kNoHandle = -1;

    explicit ImageFile(Source source);

    // Reads count bytes at offset from the handle, noting the first error as ReadError's.
    std::size_t ReadNoting(std::int64_t offset, std::uint8_t* bytes, std::size_t count);

    // Unpacks the source's gzip data into its bytes, their memory from memory, its handle
    // closed; an error when it does not unpack whole.
    static std::optional<ImageOpenError> Unpack(Source& source, common::MemoryShare memory);

    // The system's part: opening path ("-" the standard input) or the image at place, where
    // a file that cannot be read at offsets is read whole, up to kMaxStreamedImage bytes and
    // one more, into one block that grows, its memory from memory (no memory for it is the
    // system's error); reading count bytes at a 64-bit offset (as many as the file holds,
    // the error into error when a read fails), its length, and closing it.
    static Source OpenSource(const char* path, common::MemoryShare memory, const FoundPlace& place);
    static std::size_t ReadFromHandle(std::intptr_t handle, std::int64_t offset,
                                      std::uint8_t* bytes, std::size_t count,
                                      common::SystemError& error);
    static std::int64_t LengthOfHandle(std::intptr_t handle);
    static void CloseHandle(std::intptr_t handle);
    // The system's error for no memory.
    static common::SystemError NoMemoryError();

    std::intptr_t handle;
    MemoryImage memory;  // all the bytes of an image read whole, unpacked or handed over
    // The bytes read with no handle: memory's, or those the caller keeps (see View).
    const std::uint8_t* held;
    std::size_t heldCount;
    common::FileIdentity identity;
    bool bytesLeftAside;
    bool compressed;
    // The window over a file read at offsets; left uninitialised: its pages are touched
    // only by what the file puts there.
    std::unique_ptr<std::uint8_t[]> window;
    std::int64_t windowStart = 0;
    std::size_t windowLength = 0;   // bytes of the window the file filled
    common::SystemError readError;  // see ReadError
};

}  // namespace d88
