// Fuzzes the KZ2_Flip directory transform: any directory bytes, scrambled in memory, then
// checked entry by entry against the marker rule.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "scrambler/directory_scrambler.h"

using scrambler::kEntrySize;

namespace {

using fuzz_support::Require;

bool IsScrambled(const std::uint8_t* entry) { return entry[18] != 0 && entry[19] != 0; }

// One run's effect on every entry: unchanged when already scrambled, else bytes 0 to 18
// complemented and byte 19 0xFF if it was 0.
void CheckOneRun(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
    const std::size_t whole = before.size() / kEntrySize * kEntrySize;
    for (std::size_t start = 0; start < whole; start += kEntrySize) {
        const std::uint8_t* was = before.data() + start;
        const std::uint8_t* now = after.data() + start;
        for (std::size_t i = 0; i < kEntrySize; ++i) {
            std::uint8_t expected = was[i];
            if (!IsScrambled(was)) {
                if (i < 19)
                    expected = static_cast<std::uint8_t>(~was[i]);
                else if (was[19] == 0)
                    expected = 0xFF;
            }
            Require(now[i] == expected, "each entry changes by the marker rule");
        }
    }
    for (std::size_t i = whole; i < before.size(); ++i) {
        Require(after[i] == before[i], "bytes after the last whole entry never change");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> original(data, data + size);
    std::vector<std::uint8_t> once = original;
    scrambler::ScrambleDirectory(once.data(), once.size());
    CheckOneRun(original, once);

    std::vector<std::uint8_t> twice = once;
    scrambler::ScrambleDirectory(twice.data(), twice.size());
    CheckOneRun(once, twice);
    for (std::size_t start = 0; start + kEntrySize <= size; start += kEntrySize) {
        Require(IsScrambled(twice.data() + start), "two runs leave every entry scrambled");
    }

    std::vector<std::uint8_t> thrice = twice;
    scrambler::ScrambleDirectory(thrice.data(), thrice.size());
    Require(thrice == twice, "a run over a scrambled directory changes nothing");
    return 0;
}
