// File names from the disk made safe to create in one directory of this system.
#pragma once

#include <string>

// The name with every '/', '\' and ':' replaced by '_': nothing that reaches into another
// directory or drive.
std::string SeparatorFreeName(std::string name);

// The separator-free name with every other character Windows refuses in a file name
// (< > " | ? * and the bytes 0x01 to 0x1F) replaced by '_', and a '_' in front when the
// part before the first dot is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9).
std::string WindowsFileName(std::string name);

// The name as this system's rules need it: one of the two above.
std::string SafeFileName(std::string name);
