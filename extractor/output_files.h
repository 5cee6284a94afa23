// Where extracted files are created: the current directory or one the user named.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "name_encoding.h"

namespace output_files {

struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// True when path (UTF-8) names an existing directory.
bool IsDirectory(const std::string& path);

// Creates (or empties) the file called name, a name from the disk read in encoding that
// holds no separator, in directory (UTF-8; empty for the current directory), for binary
// writing.
File Create(const std::string& directory, const std::string& name, NameEncoding encoding);

}  // namespace output_files
