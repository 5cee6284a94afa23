// Unpacking with zlib's inflate, which reads the gzip format itself (header, data and the
// CRC-32 and length that end each member), on the systems the command runs on.
#include "d88/gzip_image.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace d88 {

namespace {

constexpr std::size_t kInputChunk = 64 * 1024;
// inflate reads the gzip header and trailer when 16 is added to its window bits.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;

}  // namespace

Unpacked UnpackGzip(const ReadCompressed& read, MemoryImage& image, std::size_t limit) {
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return Unpacked::kNoMemory;
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&stream, inflateEnd);
    const std::unique_ptr<std::uint8_t[]> input(new (std::nothrow) std::uint8_t[kInputChunk]);
    if (!input) return Unpacked::kNoMemory;
    std::int64_t offset = 0;
    for (;;) {
        if (stream.avail_in == 0) {
            const std::size_t got = read(offset, input.get(), kInputChunk);
            if (got == 0) break;
            offset += static_cast<std::int64_t>(got);
            stream.next_in = input.get();
            stream.avail_in = static_cast<uInt>(got);
        }
        if (image.Size() > limit) return Unpacked::kTooLong;
        if (!image.MakeRoom(limit + 1)) return Unpacked::kNoMemory;
        const auto room = static_cast<uInt>(std::min<std::size_t>(image.Room(), UINT_MAX));
        stream.next_out = image.End();
        stream.avail_out = room;
        const int status = inflate(&stream, Z_NO_FLUSH);
        image.Grew(room - stream.avail_out);
        if (status == Z_STREAM_END) {
            const AfterMember after = WhatFollows(read, offset - stream.avail_in);
            if (image.Size() > limit) return Unpacked::kTooLong;
            if (after == AfterMember::kZerosOnly) return Unpacked::kWhole;
            if (after == AfterMember::kOtherBytes) return Unpacked::kBytesLeftAside;
            inflateReset(&stream);
        } else if (status == Z_MEM_ERROR) {
            return Unpacked::kNoMemory;
        } else if (status != Z_OK && !(status == Z_BUF_ERROR && stream.avail_out == 0)) {
            // Z_BUF_ERROR with room and input left would be no progress at all.
            return Unpacked::kDamaged;
        }
    }
    // The data ended inside a member.
    return image.Size() > limit ? Unpacked::kTooLong : Unpacked::kDamaged;
}

}  // namespace d88
