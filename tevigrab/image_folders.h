// The folders -x gives images: each named after its image, at the image's place in the tree
// of a folder given, or beside the image when started from Windows Explorer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The name of the folder an image's files go into: the image's file name less its last
// extension (and a ".gz" before it, for an image compressed with gzip); the whole file
// name with ".files" added where that leaves no name, "." or "..", or a name this system
// cannot hold; "stdin" for the standard input ("-").
std::string FolderNameOf(const std::string& imagePath);

// Where the last name of path begins, after the folders on its way, as this system writes
// paths; 0 when it has none.
std::size_t NameStart(const std::string& path);

// The folder the image lies in, as its path names it (Explorer gives full paths): empty
// for the current directory.
std::string FolderOfImage(const std::string& imagePath);

// The path of the folder names inside folder (empty: the current directory), written as
// this system writes paths.
std::string PathInside(const std::string& folder, const std::vector<std::string>& names);

// The system's part: the characters that end the folders on a path's way, the one this
// system writes between folders first.
std::string_view PathSeparators();
