// SHA-1 on POSIX systems, from nettle (the crypto library of GnuTLS), which uses the
// processor's SHA instructions where it has them.
#include <nettle/sha1.h>

#include "records/checksums.h"

namespace records {

struct Sha1::State {
    sha1_ctx context;
};

Sha1::Sha1() : state(new State) { sha1_init(&state->context); }

Sha1::~Sha1() = default;

void Sha1::Add(const std::uint8_t* bytes, std::size_t count) {
    sha1_update(&state->context, count, bytes);
}

bool Sha1::Finish(std::uint8_t (&digest)[kSha1DigestSize]) {
    static_assert(kSha1DigestSize == SHA1_DIGEST_SIZE);
    // Which also begins the context anew.
    sha1_digest(&state->context, kSha1DigestSize, digest);
    return true;
}

}  // namespace records
