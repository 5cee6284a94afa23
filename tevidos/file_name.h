// File names from the disk made safe to create in one directory of this system, and safe
// to show on a terminal.
#pragma once

#include <string>
#include <string_view>

#include "tevidos/name_encoding.h"

namespace tevidos {

// The text with every control character replaced by '_', byte for byte: the control bytes
// (below 0x20, a line end too, and 0x7F) and the C1 controls U+0080 to U+009F as UTF-8 has
// them (C2h 80h to C2h 9Fh): nothing that drives a terminal or starts a line of its own.
std::string ControlFreeText(std::string text);

// The text with every C1 control U+0080 to U+009F in UTF-8 (C2h 80h to C2h 9Fh) replaced by
// '_', byte for byte: for names that are UTF-8, which are never meant to hold them.
std::string WithoutC1Controls(std::string text);

// The name as this system tells file names apart: two names of one key name one file (on
// Windows ASCII letters are the same in either case).
std::string FileNameKey(std::string name);

// True when name is "." or "..", which every system takes for a folder, never a file.
bool IsDotName(std::string_view name);

// The name a file can have on every system and in a .zip: "." and ".." with each dot a '_'
// ("_" and "__"), any other name as it is.
std::string UndottedName(std::string name);

// The control-free name with every '/', '\' and ':' replaced by '_' as well: nothing that
// reaches into another directory or drive. Names are plain like this on every system.
std::string PlainFileName(std::string name);

// The plain name of stored Shift_JIS bytes: a byte that is the second of a double-byte
// character (after a first byte 81h-9Fh or E0h-FCh), 5Ch too, is part of that character and
// stays; every other byte follows the rule of plain names.
std::string ShiftJisFileName(std::string name);

// The plain name with every other character Windows refuses in a file name (< > " | ? *)
// replaced by '_', and a '_' in front when the part before the first dot is a device
// name (see NamesWindowsDevice).
std::string WindowsFileName(std::string name);

// True when the part of name before its first dot is a Windows device name, in any case:
// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9 and LPT1-9, and COM and LPT with a
// superscript 1, 2 or 3 (bytes B9h, B2h, B3h, as the ANSI code page reads them, or those
// characters in UTF-8).
bool NamesWindowsDevice(std::string_view name);

// The name, read in encoding, as this system's rules need it: on POSIX systems a plain
// name, of Shift_JIS bytes when stored, on Windows a Windows name.
std::string SafeFileName(std::string name, NameEncoding encoding);

// True when this system keeps a file or folder name exactly as given: not empty, "." or
// "..", and on Windows neither ending in a dot or a space nor a device name.
bool HoldsAsNamed(std::string_view name);

}  // namespace tevidos
