// Safe file names on Windows: no forbidden character and no device.
#include "file_name.h"

std::string SafeFileName(std::string name) { return WindowsFileName(std::move(name)); }
