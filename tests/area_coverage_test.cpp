// Which bytes of an area read came from the disk, and which from damaged sectors.
#include "tevidos/area_coverage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/coverage.h"

namespace {

using test_support::Coverage;
using tevidos::AreaCoverage;

TEST(AreaCoverage, CountsOnlyTheBytesSectorsDelivered) {
    const AreaCoverage read = Coverage({{1024}, {10}, {1024}});
    EXPECT_EQ(read.BytesRead(0, 3072), 2058u);
    EXPECT_EQ(read.BytesRead(1000, 1040), 24u + 10u);
    EXPECT_EQ(read.BytesRead(1034, 2048), 0u);
    EXPECT_EQ(read.BytesRead(3000, 5000), 72u);  // past the area counts as not read
    EXPECT_EQ(read.BytesRead(7, 7), 0u);
}

// Ranges of an area read of six sectors: sound, data CRC error, ID CRC error and short,
// data mark missing and nothing delivered, deleted data mark, address mark missing.
const AreaCoverage kDamagedRead =
    Coverage({{1024}, {1024, 0xB0}, {1000, 0xA0}, {0, 0xF0}, {1024, 0x10}, {1024, 0xE0}});

struct DamageCase {
    const char* what;
    std::uint64_t begin;
    std::uint64_t end;
    std::uint64_t damagedBytes;
    std::vector<std::uint8_t> statuses;
    std::uint64_t bytesRead;
};

void PrintTo(const DamageCase& testCase, std::ostream* os) { *os << testCase.what; }

class AreaDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(AreaDamage, CountsOnlyDeliveredBytesOfDamagedSectors) {
    const DamageCase& test = GetParam();
    const tevidos::Damage damage = kDamagedRead.DamageIn(test.begin, test.end);
    EXPECT_EQ(damage.bytes, test.damagedBytes);
    EXPECT_EQ(damage.statuses, test.statuses);
    EXPECT_EQ(kDamagedRead.BytesRead(test.begin, test.end), test.bytesRead);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AreaDamage,
    testing::Values(
        DamageCase{"inside one damaged sector", 1100, 1200, 100, {0xB0}, 100},
        DamageCase{"from a sound sector into a damaged one", 1000, 1100, 76, {0xB0}, 100},
        DamageCase{"first of two files meeting in a damaged sector", 0, 1500, 476, {0xB0}, 1500},
        DamageCase{"second of two files meeting there", 1500, 2500, 1000, {0xA0, 0xB0}, 1000},
        DamageCase{"short damaged sector", 2048, 3072, 1000, {0xA0}, 1000},
        DamageCase{"damaged sector that delivered nothing", 3072, 4096, 0, {}, 0},
        DamageCase{"deleted data mark", 4096, 5120, 0, {}, 1024},
        DamageCase{"every sector, statuses ascending", 0, 6144, 3048, {0xA0, 0xB0, 0xE0}, 5096},
        DamageCase{"past the area", 6000, 9000, 144, {0xE0}, 144},
        DamageCase{"empty range", 1500, 1500, 0, {}, 0}),
    test_support::ByWhat());

}  // namespace
