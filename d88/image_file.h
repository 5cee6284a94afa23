// An image file open for reading at byte offsets: through a window that keeps the reader's
// many small, nearby reads from each costing a system call, or, for an image that cannot
// be read at offsets (a pipe, a terminal), from a copy of all its bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "file_identity.h"
#include "system_error.h"

// Why an image could not be opened.
struct ImageOpenError {
    SystemError error;              // the system's reason, when it gave one
    bool tooLongForMemory = false;  // a pipe that held more than kMaxStreamedImage bytes
};

// A file opened for binary reading.
class ImageFile {
  public:
    // The most bytes an image read from a pipe may have: it is held in memory whole. 64
    // disks of the largest common size fit well within it.
    static constexpr std::size_t kMaxStreamedImage = 128 * 1024 * 1024;

    // What came of opening an image file.
    struct Opened {
        std::unique_ptr<ImageFile> file;  // null when it could not be opened
        ImageOpenError error;
    };

    // Opens the file at path (UTF-8 on every system), "-" for the standard input. A folder
    // is no image.
    static Opened Open(const char* path);

    // An image whose bytes the caller hands over: read from memory, with no file behind it.
    static std::unique_ptr<ImageFile> Hold(std::vector<std::uint8_t> bytes);

    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Copies up to count bytes from offset on into bytes; returns how many the file held.
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count);

    // Copies up to count bytes from offset on into bytes, as ReadAt does, but for a read that
    // stands alone (a disk header, far from the next read): what the window does not hold
    // is read at its size, and the window is left as it is.
    std::size_t ReadAlone(std::int64_t offset, std::uint8_t* bytes, std::size_t count);

    // The number of bytes the file holds.
    std::int64_t Length() const;

    // All the bytes of an image held in memory, which any thread may read while the file is
    // open; null for a file read at offsets.
    const std::vector<std::uint8_t>* HeldBytes() const {
        return handle == kNoHandle ? &memory : nullptr;
    }

    // Which file is open; unknown for an image read from a pipe or held in memory, which
    // nothing can replace.
    FileIdentity Identity() const { return identity; }

  private:
    // What the system's part opened: a handle that reads at offsets, or all the bytes.
    struct Source {
        std::intptr_t handle = kNoHandle;  // a descriptor on POSIX, a HANDLE on Windows
        std::vector<std::uint8_t> bytes;   // when there is no handle
        FileIdentity identity;
        ImageOpenError error;
        bool opened = false;
    };

    static constexpr std::intptr_t kNoHandle = -1;

    explicit ImageFile(Source source);

    // The system's part: opening path ("-" the standard input), where a file that cannot
    // be read at offsets is read whole, up to kMaxStreamedImage bytes and one more; reading
    // count bytes at a 64-bit offset (as many as the file holds), its length, and closing it.
    static Source OpenSource(const char* path);
    static std::size_t ReadFromHandle(std::intptr_t handle, std::int64_t offset,
                                      std::uint8_t* bytes, std::size_t count);
    static std::int64_t LengthOfHandle(std::intptr_t handle);
    static void CloseHandle(std::intptr_t handle);

    std::intptr_t handle;
    std::vector<std::uint8_t> memory;  // all the bytes of an image read from a pipe or handed over
    FileIdentity identity;
    // The window over a file read at offsets; left uninitialised: its pages are touched
    // only by what the file puts there.
    std::unique_ptr<std::uint8_t[]> window;
    std::int64_t windowStart = 0;
    std::size_t windowLength = 0;  // bytes of the window the file filled
};
