// File names from the disk made safe to create in one directory of this system.
#pragma once

#include <string>

// The name with every character that would reach outside the directory (a path
// separator, a drive colon) replaced by '_'.
std::string SafeFileName(std::string name);
