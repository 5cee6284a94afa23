// The names of images and of the folders their files go into, and the paths that join them,
// as this system writes paths: the command's rules, which the page in the browser follows
// too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"

namespace records {

// True when the file name is a D88 image's: .d88, .d77 or .88d in any case, each also with
// .gz after it, for an image compressed with gzip.
bool IsImageName(const std::string& name);

// The name of the folder an image's files go into: the image's file name less its last
// extension (and a ".gz" before it, for an image compressed with gzip); the whole file
// name with ".files" added where that leaves no name, "." or "..", or a name this system
// cannot hold; "stdin" for the standard input ("-").
std::string FolderNameOf(const std::string& imagePath);

// The folders, one inside the next, that the files of disk of the image at imagePath go
// into below the folder a run writes into: tree (the image's place in the folders it was
// found in), the image's own folder, and for one disk of several "diskN" inside it.
std::vector<std::string> VolumeFolderNames(std::vector<std::string> tree,
                                           const std::string& imagePath, int disk,
                                           bool oneOfSeveral);

// True when a search of a folder meets the path a before the path b below it: folder by
// folder, the names of each folder in the order of their bytes, so that a folder's own
// path comes before everything inside it.
bool FoundBefore(const std::string& a, const std::string& b);

// The folder the image lies in, as its path names it (Explorer gives full paths): empty
// for the current directory.
std::string FolderOfImage(const std::string& imagePath);

}  // namespace records
