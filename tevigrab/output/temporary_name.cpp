// Temporary names: the process number for the person who finds one left behind, 40 random
// bits against everyone else.
#include "tevigrab/output/temporary_name.h"

#include "tevigrab/output/random_bytes.h"

namespace tevigrab::output {

TemporaryNames::TemporaryNames(unsigned long process)
    : stem(".TEVIGRAB-" + std::to_string(process) + "-") {}

std::string TemporaryNames::Name(unsigned attempt, const char* suffix) {
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";  // 5 bits each
    if (used == kPool) {
        FillRandom(random, sizeof random);
        used = 0;
    }
    std::string name = stem;
    for (std::size_t i = 0; i < kRandomPerName; ++i) name += kDigits[random[used++] % 32];
    return name + "-" + std::to_string(attempt) + suffix;
}

}  // namespace tevigrab::output
