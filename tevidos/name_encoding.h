// How a run reads the names on a disk: as the bytes stored, or as Shift_JIS.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tevidos {

enum class NameEncoding {
    kStored,    // the bytes as they stand; on Windows, text in the ANSI code page
    kShiftJis,  // decoded from Shift_JIS (code page 932) to UTF-8
};

// The text of a name field from the disk, read in encoding.
std::string NameText(std::string_view stored, NameEncoding encoding);

// The terminal columns text, a name read in encoding, takes: one for each byte the name
// had on the disk.
std::size_t NameColumns(std::string_view text, NameEncoding encoding);

// The name, read in encoding, as UTF-8 text as this system shows it: a decoded name is
// that already; a stored one is its bytes on POSIX systems (which need not be UTF-8), and
// on Windows the text they are in the ANSI code page.
std::string NameAsText(std::string_view name, NameEncoding encoding);

}  // namespace tevidos
