// A file's damage, from the record of its data area's read.
#include "records/file_damage.h"

namespace records {

FileDamage DamageOf(const tevidos::DirEntry& entry, const tevidos::AreaCoverage& dataRead) {
    const tevidos::BufferRange range = tevidos::FileRange(entry);
    return {entry.size - dataRead.BytesRead(range.begin, range.end), range.end - range.begin,
            dataRead.DamageIn(range.begin, range.end)};
}

}  // namespace records
