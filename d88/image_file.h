// The few file operations the D88 reader needs, with 64-bit offsets on every system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace image_file {

struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// An open image file, closed when it goes out of scope.
using File = std::unique_ptr<std::FILE, Closer>;

// Opens the file at path (UTF-8 on every system) for binary reading; null when it cannot.
File OpenForReading(const char* path);

// Moves to an absolute byte offset; false when the offset is negative or the seek fails.
bool SeekTo(std::FILE* file, std::int64_t offset);

// Moves forward (or back) by distance bytes from the current position.
bool SeekBy(std::FILE* file, std::int64_t distance);

}  // namespace image_file
