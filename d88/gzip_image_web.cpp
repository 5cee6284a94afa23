// Unpacking in the browser with fflate's Gunzip (Module.gzip, from the page's JavaScript),
// which reads every member of the gzip data as zcat does.
#include <emscripten.h>

#include <vector>

#include "gzip_image.h"

namespace {

constexpr std::size_t kInputChunk = 1024 * 1024;

// Unpacks count bytes of gzip data, at most limit bytes and one more; the size unpacked,
// -1 when the data does not unpack whole. The bytes wait in Module.gzip for CopyUnpacked.
EM_JS(double, UnpackInBrowser, (const std::uint8_t* bytes, std::size_t count, double limit),
      { return Module.gzip.unpack(HEAPU8.subarray(bytes, bytes + count), limit); });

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
    return unpacked.size() > limit ? Unpacked::kTooLong : Unpacked::kWhole;
}
