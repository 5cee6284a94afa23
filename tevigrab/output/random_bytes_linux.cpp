// Random bytes on Linux: getrandom, which takes them from the kernel's generator.
#include <sys/random.h>

#include <cerrno>

#include "tevigrab/output/random_bytes.h"

namespace tevigrab::output {

void FillRandom(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (errno != EINTR && errno != EAGAIN) {
            return;  // a kernel older than getrandom (3.17)
        }
    }
}

}  // namespace tevigrab::output
