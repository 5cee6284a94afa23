// Fuzzes the unpacking of images compressed with gzip: any bytes as gzip data, read in
// pieces of several sizes, which must all give the same result and the same bytes, within
// the limit, and what follows the last member read as zcat reads it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "d88/gzip_image.h"
#include "d88/memory_image.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz_support::Require;

// Small, so that data that unpacks far past it is cut short quickly.
constexpr std::size_t kLimit = 1 << 20;

struct Result {
    d88::Unpacked unpacked;
    std::vector<std::uint8_t> bytes;
};

// Unpacks data read in pieces of at most piece bytes, as a pipe delivers them.
Result UnpackInPieces(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    const d88::ReadCompressed read = [data, size, piece](std::int64_t offset, std::uint8_t* bytes,
                                                         std::size_t count) -> std::size_t {
        Require(offset >= 0, "reads start within the data");
        const std::size_t from = std::min(static_cast<std::size_t>(offset), size);
        const std::size_t delivered = std::min({count, piece, size - from});
        if (delivered > 0) std::memcpy(bytes, data + from, delivered);
        return delivered;
    };
    d88::MemoryImage image;
    const d88::Unpacked unpacked = d88::UnpackGzip(read, image, kLimit);
    return {unpacked, std::vector<std::uint8_t>(image.Data(), image.Data() + image.Size())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Result whole = UnpackInPieces(data, size, size + 1);
    switch (whole.unpacked) {
        case d88::Unpacked::kWhole:
        case d88::Unpacked::kBytesLeftAside:
            Require(whole.bytes.size() <= kLimit, "what unpacks whole is within the limit");
            break;
        case d88::Unpacked::kTooLong:
            Require(whole.bytes.size() == kLimit + 1, "what is too long holds the limit and one");
            break;
        case d88::Unpacked::kDamaged:
            break;
        case d88::Unpacked::kNoMemory:
            Require(false, "a megabyte is never too much memory");
    }
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        const Result inPieces = UnpackInPieces(data, size, piece);
        Require(inPieces.unpacked == whole.unpacked, "pieces of any size unpack alike");
        Require(whole.unpacked == d88::Unpacked::kDamaged || inPieces.bytes == whole.bytes,
                "pieces of any size give the same bytes");
    }
    return 0;
}
