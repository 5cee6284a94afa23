// The warnings of a run on a damaged image: bytes of a file that could not be read or that
// come from sectors the image marks as damaged, and a directory read incomplete or from
// such sectors.
#pragma once

#include <cstdint>
#include <string>

#include "area_coverage.h"
#include "name_encoding.h"
#include "tevidos.h"

// What is doubtful about the bytes of one file.
struct FileDoubts {
    std::uint64_t unread = 0;   // bytes no sector gave: zeros in the file, or past its end
    std::uint64_t written = 0;  // bytes the file gets: its size, cut at the data buffer's end
    tevidos::Damage damage;     // bytes that came from damaged sectors
};

// What is doubtful about entry's bytes, read as dataRead records.
FileDoubts DoubtsOf(const tevidos::DirEntry& entry, const tevidos::AreaCoverage& dataRead);

// Warns of the bytes of entry's file (written under name, read in encoding) that could not
// be read, then of those that came from damaged sectors. True when there are neither.
bool WarnOfDoubts(const std::string& name, NameEncoding encoding, const tevidos::DirEntry& entry,
                  const FileDoubts& doubts);

// Tells when the walk of the directory broke off at a record it could not read. True when
// it did not.
bool WarnIfDirectoryIncomplete(const tevidos::Directory& directory);

// Tells when a system sector the directory came from is marked as damaged. True when
// none is.
bool WarnIfDirectoryDamaged(const tevidos::Directory& directory,
                            const tevidos::AreaCoverage& systemRead);
