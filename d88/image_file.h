// An image file open for reading at byte offsets, through a window that keeps the
// reader's many small, nearby reads from each costing a system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "file_identity.h"

// A file opened for binary reading; reads are served from a window of its bytes.
class ImageFile {
public:
    // Opens the file at path (UTF-8 on every system); null when it cannot be opened or
    // is not a file.
    static std::unique_ptr<ImageFile> Open(const char* path);

    // Copies up to count bytes from offset on into bytes; returns how many the file held.
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count);

    // Which file is open.
    FileIdentity Identity() const { return IdentityOfStream(stream.get()); }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using Stream = std::unique_ptr<std::FILE, Closer>;

    explicit ImageFile(Stream opened);

    // The system's part: opening a stream, reading count bytes at a 64-bit offset (as
    // many as the file holds), and telling which file it is.
    static Stream OpenStream(const char* path);
    static std::size_t ReadFromStream(std::FILE* file, std::int64_t offset, std::uint8_t* bytes,
                                      std::size_t count);
    static FileIdentity IdentityOfStream(std::FILE* file);

    Stream stream;
    // Left uninitialised: its pages are touched only by what the file puts there.
    std::unique_ptr<std::uint8_t[]> window;
    std::int64_t windowStart = 0;
    std::size_t windowLength = 0;  // bytes of the window the file filled
};
