// Paths on POSIX systems: folders are separated by '/'.
#include "common/paths.h"

std::string_view PathSeparators() { return "/"; }
