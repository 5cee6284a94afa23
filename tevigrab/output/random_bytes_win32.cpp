// Random bytes on Windows: the system's preferred generator, through BCrypt.
#include <windows.h>

#include <bcrypt.h>

#include "tevigrab/output/random_bytes.h"

namespace tevigrab::output {

void FillRandom(std::uint8_t* bytes, std::size_t count) {
    BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
}

}  // namespace tevigrab::output
