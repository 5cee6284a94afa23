// Paths on POSIX systems: folders are separated by '/'.
#include "image_folders.h"

std::string_view PathSeparators() { return "/"; }
