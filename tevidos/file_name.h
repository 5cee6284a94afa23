// File names from the disk made safe to create in one directory of this system, and safe
// to show on a terminal.
#pragma once

#include <string>
#include <string_view>

// The text with every control byte (below 0x20, and 0x7F) replaced by '_': nothing that
// drives a terminal.
std::string ControlFreeText(std::string text);

// The control-free name with every '/', '\' and ':' replaced by '_' as well: nothing that
// reaches into another directory or drive. Names are plain like this on every system.
std::string PlainFileName(std::string name);

// The plain name with every other character Windows refuses in a file name (< > " | ? *)
// replaced by '_', and a '_' in front when the part before the first dot is a device
// name (CON, PRN, AUX, NUL, COM1-9, LPT1-9).
std::string WindowsFileName(std::string name);

// True when the part of name before its first dot is a Windows device name (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9), in any case.
bool NamesWindowsDevice(std::string_view name);

// The name as this system's rules need it: one of the two above.
std::string SafeFileName(std::string name);

// True when this system keeps a file or folder name exactly as given: not empty, "." or
// "..", and on Windows neither ending in a dot or a space nor a device name.
bool HoldsAsNamed(std::string_view name);
