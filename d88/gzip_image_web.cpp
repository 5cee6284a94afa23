// Unpacking in the browser with fflate's Gunzip (Module.gzip, from the page's JavaScript),
// which reads every member of the gzip data; what follows the last is told as on every
// system.
#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "d88/gzip_image.h"

namespace d88 {

namespace {

constexpr std::size_t kInputChunk = 1024 * 1024;

// Unpacks count bytes of gzip data, at most limit bytes and one more; the size unpacked,
// -1 when the data does not unpack whole. The bytes wait in Module.gzip for CopyUnpacked.
EM_JS(double, UnpackInBrowser, (const std::uint8_t* bytes, std::size_t count, double limit),
      { return Module.gzip.unpack(HEAPU8.subarray(bytes, bytes + count), limit); });

// Where the bytes after the last member begin, when fflate found bytes there that begin no
// member; else -1.
EM_JS(double, BytesAfterMembers, (), { return Module.gzip.leftAt(); });

// Copies the bytes unpacked last into bytes, and lets them go.
EM_JS(void, CopyUnpacked, (std::uint8_t * bytes), { HEAPU8.set(Module.gzip.take(), bytes); });

}  // namespace

Unpacked UnpackGzip(const ReadCompressed& read, MemoryImage& image, std::size_t limit) {
    std::vector<std::uint8_t> compressed;
    for (;;) {
        const std::size_t done = compressed.size();
        compressed.resize(done + kInputChunk);
        const std::size_t got =
            read(static_cast<std::int64_t>(done), compressed.data() + done, kInputChunk);
        compressed.resize(done + got);
        if (got == 0) break;
    }
    const double size =
        UnpackInBrowser(compressed.data(), compressed.size(), static_cast<double>(limit));
    if (size < 0) return Unpacked::kDamaged;
    std::vector<std::uint8_t> unpacked(static_cast<std::size_t>(size));
    CopyUnpacked(unpacked.data());
    if (!image.Append(unpacked.data(), unpacked.size())) return Unpacked::kNoMemory;
    if (unpacked.size() > limit) return Unpacked::kTooLong;
    const double leftAt = BytesAfterMembers();
    if (leftAt < 0) return Unpacked::kWhole;
    const ReadCompressed readHeld = [&compressed](std::int64_t offset, std::uint8_t* bytes,
                                                  std::size_t count) {
        const std::size_t from = std::min(static_cast<std::size_t>(offset), compressed.size());
        const std::size_t delivered = std::min(count, compressed.size() - from);
        std::copy_n(compressed.data() + from, delivered, bytes);
        return delivered;
    };
    switch (WhatFollows(readHeld, static_cast<std::int64_t>(leftAt))) {
        case AfterMember::kZerosOnly:
            return Unpacked::kWhole;
        case AfterMember::kOtherBytes:
            return Unpacked::kBytesLeftAside;
        case AfterMember::kMember:
            break;
    }
    // fflate found no member where one begins: its header is damaged, as zlib finds it.
    return Unpacked::kDamaged;
}

}  // namespace d88
