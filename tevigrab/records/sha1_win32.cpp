// SHA-1 on Windows, from the system's own BCrypt, so that the program needs no DLL beside
// the system's.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "checksums.h"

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

std::string Sha1::Finish() {
    UCHAR digest[20];
    if (state->failed || BCryptFinishHash(state->hash, digest, sizeof digest, 0) != 0) return {};
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}
