// SHA-1 on Windows, from the system's own BCrypt, so that the program needs no DLL beside
// the system's.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "records/checksums.h"

namespace records {

struct Sha1::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = false;
};

Sha1::Sha1() : state(new State) {
    state->failed =
        BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0) != 0;
}

Sha1::~Sha1() {
    if (state->hash != nullptr) BCryptDestroyHash(state->hash);
    if (state->algorithm != nullptr) BCryptCloseAlgorithmProvider(state->algorithm, 0);
}

void Sha1::Add(const std::uint8_t* bytes, std::size_t count) {
    // BCrypt takes a 32-bit count at once.
    for (std::size_t done = 0; done < count && !state->failed;) {
        const auto part = static_cast<ULONG>(std::min<std::size_t>(count - done, 1u << 30));
        state->failed = BCryptHashData(state->hash, const_cast<PUCHAR>(bytes + done), part, 0) != 0;
        done += part;
    }
}

bool Sha1::Finish(std::uint8_t (&digest)[kSha1DigestSize]) {
    const bool made =
        !state->failed && BCryptFinishHash(state->hash, digest, kSha1DigestSize, 0) == 0;
    // A finished hash takes no more bytes: the next digest gets a hash of its own.
    if (state->hash != nullptr) BCryptDestroyHash(state->hash);
    state->hash = nullptr;
    state->failed = state->algorithm == nullptr || BCryptCreateHash(state->algorithm, &state->hash,
                                                                    nullptr, 0, nullptr, 0, 0) != 0;
    return made;
}

}  // namespace records
