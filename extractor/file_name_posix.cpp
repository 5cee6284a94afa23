// Safe file names on POSIX systems: only the separators and the drive colon are replaced,
// so that the names are the same ones a Windows system would take.
#include "file_name.h"

#include <algorithm>

std::string SafeFileName(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '_');
    return name;
}
