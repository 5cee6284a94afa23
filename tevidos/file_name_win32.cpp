// Safe file names on Windows: no forbidden character and no device.
#include "file_name.h"

// A stored name is text in the ANSI code page, where '\\' separates whatever stands before
// it.
std::string SafeFileName(std::string name, NameEncoding) {
    return WindowsFileName(std::move(name));
}

bool HoldsAsNamed(std::string_view name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
    return !NamesWindowsDevice(name);
}
