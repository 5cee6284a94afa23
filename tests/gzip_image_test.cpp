// Images compressed with gzip unpacked into memory: every member, the limit, damage.
#include "d88/gzip_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/gzip_writer.h"

using d88::LooksGzipped;
using d88::MemoryImage;
using d88::ReadCompressed;
using d88::Unpacked;
using d88::UnpackGzip;

namespace {

using gzip_writer::Bytes;
using gzip_writer::Gzipped;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Takes first by value and appends to that copy, so kPacked can head several cases and stay as it
// is.
Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct UnpackResult {
    Unpacked result;
    Bytes bytes;
};

// Unpacks packed, read in pieces of at most piece bytes, at most limit bytes and one more.
UnpackResult Unpack(const Bytes& packed, std::size_t limit = 1 << 20, std::size_t piece = 7) {
    // Stands in for a file: each call delivers at most piece bytes, however many are asked for.
    // With the default of 7, the ten bytes of a gzip header need at least two reads, so short
    // deliveries are tried in every case.
    const ReadCompressed read = [&packed, piece](std::int64_t offset, std::uint8_t* bytes,
                                                 std::size_t count) {
        // An offset past the end is brought back to it, so that the count below comes to 0;
        // without this the unsigned subtraction would wrap to a huge length.
        const auto from = std::min(static_cast<std::size_t>(offset), packed.size());
        const std::size_t delivered = std::min({count, piece, packed.size() - from});
        std::memcpy(bytes, packed.data() + from, delivered);
        return delivered;
    };
    MemoryImage image;
    const Unpacked result = UnpackGzip(read, image, limit);
    return {result, Bytes(image.Data(), image.Data() + image.Size())};
}

struct UnpackCase {
    const char* what;
    Bytes packed;
    Unpacked result;
    Bytes bytes;  // unpacked, whole or as far as they went
    std::size_t limit = 1 << 20;
};

void PrintTo(const UnpackCase& testCase, std::ostream* os) { *os << testCase.what; }

class GzipImage : public testing::TestWithParam<UnpackCase> {};

TEST_P(GzipImage, UnpacksAsZcatDoes) {
    const UnpackResult unpacked = Unpack(GetParam().packed, GetParam().limit);
    EXPECT_EQ(unpacked.result, GetParam().result);
    // Damaged input is held to its result alone: the empty bytes in those cases do not say that
    // nothing was unpacked before the damage showed.
    if (GetParam().result != Unpacked::kDamaged) {
        EXPECT_EQ(unpacked.bytes, GetParam().bytes);
    }
}

const Bytes kText = Text("TEVI-DOS File Extractor 070111 Lomvard\n");
const Bytes kPacked = Gzipped(kText);

// by must not exceed the size, or the subtraction wraps round. A gzip trailer is 8 bytes, so
// cutting 8 takes just the check sum and the length, and cutting 20 takes the 12 bytes before them
// too.
Bytes CutShort(Bytes bytes, std::size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

// An index past the end throws instead of writing. In the check sum case size - 8 is the first
// byte of the trailer, and value has to differ from the byte there for the sum to be wrong.
Bytes WithByte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// kText is 39 bytes. Under a limit of 39 it is whole; under 38 all 39 bytes come out, the last
// being the one that shows the excess, and the result is kTooLong; under 37 only the first 38 come
// out. After a whole member, a lone 1Fh at the end counts as a member cut short, while 1Fh and a
// space can begin none and are left aside.
INSTANTIATE_TEST_SUITE_P(
    Members, GzipImage,
    testing::Values(
        UnpackCase{"one member", kPacked, Unpacked::kWhole, kText},
        UnpackCase{"empty member", Gzipped({}), Unpacked::kWhole, {}},
        UnpackCase{"two members one after the other", Joined(kPacked, Gzipped(Text("more"))),
                   Unpacked::kWhole, Joined(kText, Text("more"))},
        // After the last member zcat passes over zeros, and warns of other bytes that begin
        // no member.
        UnpackCase{"zeros after the last member", Joined(kPacked, Bytes(600, 0)), Unpacked::kWhole,
                   kText},
        UnpackCase{"bytes after the last member left aside", Joined(kPacked, Text("junk")),
                   Unpacked::kBytesLeftAside, kText},
        UnpackCase{"bytes after zeros after the last member left aside",
                   Joined(kPacked, Text(std::string("\0\0junk", 6))), Unpacked::kBytesLeftAside,
                   kText},
        UnpackCase{"trailer cut off", CutShort(kPacked, 8), Unpacked::kDamaged, {}},
        UnpackCase{"cut inside the data", CutShort(kPacked, 20), Unpacked::kDamaged, {}},
        UnpackCase{
            "wrong check sum", WithByte(kPacked, kPacked.size() - 8, 0x55), Unpacked::kDamaged, {}},
        UnpackCase{"bytes that begin as a member and are none left aside",
                   Joined(kPacked, Text("\x1F junk")), Unpacked::kBytesLeftAside, kText},
        UnpackCase{"a member cut short in its signature",
                   Joined(kPacked, Text("\x1F")),
                   Unpacked::kDamaged,
                   {}},
        UnpackCase{"a member of a method gzip does not know",
                   Joined(kPacked, Text("\x1F\x8B\x07junk")),
                   Unpacked::kDamaged,
                   {}},
        UnpackCase{"a member cut short in its header",
                   Joined(kPacked, Text("\x1F\x8B\x08")),
                   Unpacked::kDamaged,
                   {}},
        UnpackCase{"exactly the limit", kPacked, Unpacked::kWhole, kText, kText.size()},
        UnpackCase{"one byte past the limit", kPacked, Unpacked::kTooLong, kText, kText.size() - 1},
        UnpackCase{"two bytes past the limit", kPacked, Unpacked::kTooLong,
                   Bytes(kText.begin(), kText.end() - 1), kText.size() - 2}),
    test_support::ByWhat());

TEST(LooksGzipped, NeedsTheSignatureAndDeflate) {
    EXPECT_TRUE(LooksGzipped(kPacked.data(), kPacked.size()));
    const std::uint8_t stored[] = {0x1F, 0x8B, 0x00};  // no method gzip writes
    EXPECT_FALSE(LooksGzipped(stored, sizeof stored));
    // Both signature bytes are within this length but the method byte is not, so the answer has to
    // be no.
    EXPECT_FALSE(LooksGzipped(kPacked.data(), 2));
    EXPECT_FALSE(LooksGzipped(kText.data(), kText.size()));
}

// A megabyte and more, read in pieces of any size, comes out whole.
TEST(GzipImageLarge, UnpacksPastItsFirstBlock) {
    Bytes large(3 * 1024 * 1024 + 17);
    // The pattern repeats every 1280 bytes, which does not divide a megabyte, so a megabyte
    // written twice or in another's place would not compare equal.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7 / 5);
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{1} << 20}) {
        const UnpackResult unpacked = Unpack(Gzipped(large), 8 * 1024 * 1024, piece);
        EXPECT_EQ(unpacked.result, Unpacked::kWhole);
        EXPECT_TRUE(unpacked.bytes == large);
    }
}

}  // namespace
