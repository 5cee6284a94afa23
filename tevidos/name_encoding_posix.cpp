// Stored names on POSIX systems: file names are bytes, shown as they are.
#include "tevidos/name_encoding.h"

namespace tevidos {

std::string NameAsText(std::string_view name, NameEncoding) { return std::string(name); }

}  // namespace tevidos
