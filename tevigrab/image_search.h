// The images -x finds in the folders it is given: every file named as a D88 image is
// (IsImageName), in the folder and the folders below it, in the order of FoundBefore; a
// symbolic link to a folder is never followed.
#pragma once

#include <string>
#include <vector>

// What the search of a folder found, in order: an image, or a folder it could not read.
struct Found {
    std::string path;  // the image's path, the folder's as given joined with the names below
    // The folders from the given folder's own name down to the one holding the image, for
    // the image's folder to keep its place in the tree; none for "." and "..".
    std::vector<std::string> tree;
    std::string error;          // when not empty: the folder at path could not be read, and why
    bool holdsNoImage = false;  // the folder at path was read, and holds no image
};

// True when path names a folder (following links: the user named it).
bool IsFolder(const std::string& path);

// The images in the folder at path and below it.
std::vector<Found> FindImages(const std::string& path);

// The system's part: the entries of the folder at path, each with whether it is a folder
// reached by no link, or a file (or a link to one); false with the error when the folder
// cannot be read.
struct FolderEntry {
    std::string name;
    bool folder;
};
bool ReadFolder(const std::string& path, std::vector<FolderEntry>& entries, std::string& error);
