// The damage of one file: bytes no sector gave, and bytes from sectors the image marks as
// damaged.
#pragma once

#include <cstdint>

#include "tevidos/area_coverage.h"
#include "tevidos/tevidos.h"

namespace records {

// What of a file's bytes the image could not give whole.
struct FileDamage {
    std::uint64_t unread = 0;   // bytes no sector gave: zeros in the file, or past its end
    std::uint64_t written = 0;  // bytes the file gets: its size, cut at the data buffer's end
    tevidos::Damage damaged;    // bytes that came from damaged sectors

    bool Any() const { return unread > 0 || damaged.bytes > 0; }
};

// The damage of entry's bytes, read as dataRead records.
FileDamage DamageOf(const tevidos::DirEntry& entry, const tevidos::AreaCoverage& dataRead);

}  // namespace records
