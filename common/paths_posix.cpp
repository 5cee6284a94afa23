// Paths on POSIX systems: folders are separated by '/'.
#include "common/paths.h"

namespace common {

std::string_view PathSeparators() { return "/"; }

}  // namespace common
