// An image file open for reading at byte offsets, through a window that keeps the
// reader's many small, nearby reads from each costing a seek and a system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// A file opened for binary reading; reads are served from a window of its bytes.
class ImageFile {
public:
    // Opens the file at path (UTF-8 on every system); null when it cannot be opened or
    // is not a file.
    static std::unique_ptr<ImageFile> Open(const char* path);

    // Copies up to count bytes from offset on into bytes; returns how many the file held.
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using Stream = std::unique_ptr<std::FILE, Closer>;

    explicit ImageFile(Stream opened);

    // Reads count bytes from offset straight from the stream.
    std::size_t ReadFromStream(std::int64_t offset, std::uint8_t* bytes, std::size_t count);

    // The system's part: opening a stream and seeking it to a 64-bit offset.
    static Stream OpenStream(const char* path);
    static bool SeekTo(std::FILE* file, std::int64_t offset);

    Stream stream;
    std::vector<std::uint8_t> window;
    std::int64_t windowStart = 0;
    std::size_t windowLength = 0;  // bytes of the window the file filled
};
