// The fuzz input as a memory file (Linux memfd) reached through /proc, and the checks.
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz_support {

InputFile::InputFile() : descriptor(memfd_create("fuzz-input", 0)) {
    Require(descriptor >= 0, "memfd_create");
    path = "/proc/self/fd/" + std::to_string(descriptor);
}

InputFile::~InputFile() { close(descriptor); }

void InputFile::Hold(const std::uint8_t* data, std::size_t size) {
    Require(ftruncate(descriptor, 0) == 0, "ftruncate");
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote =
            pwrite(descriptor, data + done, size - done, static_cast<off_t>(done));
        Require(wrote > 0, "pwrite");
        done += static_cast<std::size_t>(wrote);
    }
}

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz_support
