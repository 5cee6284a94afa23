// A host file name made into the name and extension a directory record stores, and a disk's
// name into the bytes its header stores, only where they give the very name back when read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tevidos/name_encoding.h"
#include "tevidos/tevidos.h"

namespace tevidos {

// Record bytes 0 to 10: the name and the extension, each padded with spaces.
struct StoredName {
    std::array<std::uint8_t, kNameLength> name{};
    std::array<std::uint8_t, kExtensionLength> extension{};

    // The name as the listing shows it, read in encoding.
    std::string Listed(NameEncoding encoding) const;
};

// What came of making a name into a record's.
struct NameStored {
    std::optional<StoredName> stored;
    std::string problem;  // without stored: why not, to follow the name ("is too long: ...")
};

// The record's name for name (UTF-8: a file name without its folders, or a name for the
// disk), up to the last dot and after it; stored as its bytes, which must be ASCII, or with
// kShiftJis in code page 932. Refused: an empty name or name part, a name part or an
// extension longer than the record holds, a space, a dot in the name part, '/', '\', ':',
// a control character, and a character the encoding lacks. Letters keep their case.
NameStored StoreName(std::string_view name, NameEncoding encoding);

// What came of making a disk's name into its header's bytes.
struct DiskNameStored {
    std::optional<std::string> stored;
    std::string problem;  // without stored: why not, to follow the name
};

// The bytes a disk header stores for name (UTF-8, the name a new disk is given): its bytes,
// which must be ASCII, or with kShiftJis in code page 932. Refused: a control character, a
// character the encoding lacks, and more bytes than the header's 16.
DiskNameStored StoreDiskName(std::string_view name, NameEncoding encoding);

// True when the two are one name to a user: ASCII letters compared without case, as the
// files extracted from them would collide on Windows.
bool SameName(const StoredName& one, const StoredName& other);

}  // namespace tevidos
