// Paths as this system writes them: where a path's last name begins, and a path made of a
// folder and the names inside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Where the last name of path begins, after the folders on its way; 0 when it has none.
std::size_t NameStart(const std::string& path);

// The path of the folder names inside folder (empty: the current directory).
std::string PathInside(const std::string& folder, const std::vector<std::string>& names);

// True when c ends a folder on a path's way.
bool IsPathSeparator(char c);

// True when name names a file or folder inside another: not empty, not . or .., and no
// separator in it.
bool IsPlainName(const std::string& name);

// The system's part: the characters that end the folders on a path's way, the one this
// system writes between folders first.
std::string_view PathSeparators();

}  // namespace common
