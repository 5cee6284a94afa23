// Safe file names on POSIX systems: only what reaches another directory is replaced, so
// that names stay as the disk has them.
#include "file_name.h"

std::string SafeFileName(std::string name) { return SeparatorFreeName(std::move(name)); }
