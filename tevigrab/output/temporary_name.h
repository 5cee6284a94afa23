// The names of the temporary files a run keeps beside the files it writes into a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tevigrab::output {

// The temporary names of one output folder: ".TEVIGRAB-", the process number, characters
// drawn at random and the attempt, so that no one can make them in advance; longer than
// the 13 characters of any name a disk can give, so never one of them.
class TemporaryNames {
  public:
    explicit TemporaryNames(unsigned long process);

    // A name for attempt (0 first; the next when that one is taken), ending in suffix, with
    // characters drawn afresh for every name: one a name before it showed tells nothing of
    // the next.
    std::string Name(unsigned attempt, const char* suffix = ".tmp");

  private:
    static constexpr std::size_t kRandomPerName = 8;  // characters of 5 bits each
    static constexpr std::size_t kPool = 32 * kRandomPerName;

    std::string stem;  // ".TEVIGRAB-" and the process number
    // Drawn from the system's generator for several names at once; used once each.
    std::uint8_t random[kPool] = {};
    std::size_t used = kPool;
};

}  // namespace tevigrab::output
