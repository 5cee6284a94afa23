// Safe file names on POSIX systems: only what reaches another directory or drives a
// terminal is replaced, so that names stay as the disk has them.
#include "file_name.h"

std::string SafeFileName(std::string name) { return PlainFileName(std::move(name)); }

bool HoldsAsNamed(std::string_view name) { return !name.empty() && name != "." && name != ".."; }
