// Why libarchive could not unpack a member.
#include "archives/libarchive_failure.h"

#include <cstring>

namespace archives {
namespace {

bool Says(const char* message, const char* words) {
    // A null message holds no words, so LibarchiveFailure ends at kDamaged for it.
    return message != nullptr && std::strstr(message, words) != nullptr;
}

}  // namespace

Unpacking LibarchiveFailure(const char* why) {
    if (Says(why, "CRC") || Says(why, "crc")) return Unpacking::kCrcMismatch;
    // The first letters are left off so that both Encrypted and encrypted, Passphrase and
    // passphrase match.
    if (Says(why, "ncrypt") || Says(why, "assphrase")) return Unpacking::kEncrypted;
    if (Says(why, "wrong size")) return Unpacking::kPastDeclared;
    return Unpacking::kDamaged;
}

}  // namespace archives
