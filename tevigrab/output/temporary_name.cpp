// Temporary names: the process number for the person who finds one left behind, 40 random
// bits against everyone else.
#include "temporary_name.h"

#include <cstdint>

#include "random_bytes.h"

TemporaryNames::TemporaryNames(unsigned long process)
    : stem(".TEVIGRAB-" + std::to_string(process) + "-") {
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";  // 5 bits each
    std::uint8_t random[8] = {};
    FillRandom(random, sizeof random);
    for (const std::uint8_t byte : random) stem += kDigits[byte % 32];
}

std::string TemporaryNames::Name(unsigned attempt, const char* suffix) const {
    return stem + "-" + std::to_string(attempt) + suffix;
}
