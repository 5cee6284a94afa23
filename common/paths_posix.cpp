// Paths on POSIX systems: folders are separated by '/'.
#include "paths.h"

std::string_view PathSeparators() { return "/"; }
