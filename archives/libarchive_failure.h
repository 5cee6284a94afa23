// Why libarchive could not unpack a member, as its message says: the Linux build and the
// page both read archives through it.
#pragma once

#include "archives/archive_reader.h"

namespace archives {

// What libarchive's message why tells of a member's data it failed on: its readers say
// "CRC" for a checksum that does not match, name the passphrase or the encryption for data
// that needs a password, and say "wrong size" for data that unpacks to another size than
// its header gives; anything else is damage.
Unpacking LibarchiveFailure(const char* why);

}  // namespace archives
