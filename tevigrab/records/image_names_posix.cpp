// Paths on POSIX systems: folders are separated by '/'.
#include "image_names.h"

std::string_view PathSeparators() { return "/"; }
