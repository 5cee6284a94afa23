// Safe file names on Windows: no forbidden character and no device.
#include "tevidos/file_name.h"

#include <algorithm>

#include "common/ascii_case.h"

namespace tevidos {

// A stored name is text in the ANSI code page, where '\\' separates whatever stands before
// it; a decoded name is UTF-8, where no C1 control belongs.
std::string SafeFileName(std::string name, NameEncoding encoding) {
    name = WindowsFileName(std::move(name));
    return encoding == NameEncoding::kShiftJis ? WithoutC1Controls(std::move(name)) : name;
}

std::string FileNameKey(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return common::ascii::Upper(c); });
    return name;
}

bool HoldsAsNamed(std::string_view name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
    return !NamesWindowsDevice(name);
}

}  // namespace tevidos
