// Paths handed to Windows calls in the form that takes every name as written.
#pragma once

#include <string>

namespace common {

// The path, UTF-8 as the programs hold it, as a full \\?\ path ("\\?\C:\disks\AUX.d88",
// "\\?\UNC\server\share\..."), which Windows takes name by name: a name such as AUX.d88
// or NUL is the file of that name and never a device, and no name loses its trailing dots
// or spaces. A relative path is joined to the current folder here, "." and ".." taken out
// as Windows would, since Windows's own joining (GetFullPathNameW) turns "c3\AUX.d88" into
// the device. A path already in the \\?\ or \\.\ form, and the empty path, are left as
// they are.
std::wstring LiteralPath(const std::string& path);

}  // namespace common
