// The program's own arc4random: the C++ runtime linked into it (for its start-up time)
// refers to one, which glibc has only from 2.36 on, so that without this the program would
// not run on systems of glibc 2.35 such as Ubuntu 22.04. Nothing the program does calls
// it; it takes its bytes from getrandom, as glibc's does.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

extern "C" std::uint32_t arc4random() {
    std::uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    for (std::size_t done = 0; done < sizeof value;) {
        const ssize_t got = getrandom(bytes + done, sizeof value - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (errno != EINTR && errno != EAGAIN) {
            break;  // a system without getrandom: what there is will do for a value nothing uses
        }
    }
    return value;
}
