// SHA-1 in the browser, from the page's JavaScript library (Module.checksums), which keeps
// each digest under way by a number.
#include <emscripten.h>

#include "records/checksums.h"

namespace records {

namespace {

EM_JS(int, StartSha1, (), { return Module.checksums.sha1Start(); });

EM_JS(void, AddToSha1, (int digest, const std::uint8_t* bytes, std::size_t count),
      { Module.checksums.sha1Add(digest, HEAPU8.subarray(bytes, bytes + count)); });

// Writes the 20 bytes of the digest into bytes and forgets it.
EM_JS(void, FinishSha1, (int digest, std::uint8_t* bytes),
      { HEAPU8.set(Module.checksums.sha1Finish(digest), bytes); });

EM_JS(void, DropSha1, (int digest), { Module.checksums.sha1Drop(digest); });

}  // namespace

struct Sha1::State {
    int digest;
};

Sha1::Sha1() : state(new State{StartSha1()}) {}

Sha1::~Sha1() { DropSha1(state->digest); }

void Sha1::Add(const std::uint8_t* bytes, std::size_t count) {
    AddToSha1(state->digest, bytes, count);
}

bool Sha1::Finish(std::uint8_t (&digest)[kSha1DigestSize]) {
    FinishSha1(state->digest, digest);
    state->digest = StartSha1();
    return true;
}

}  // namespace records
