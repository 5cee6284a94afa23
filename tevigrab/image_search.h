// The images -x finds in the folders it is given: every file named as a D88 image is
// (IsImageName), in the folder and the folders below it, in the order of FoundBefore; a
// symbolic link to a folder is never followed. The folders are read through the folder
// above each, so that a folder swapped for a link meanwhile leads nowhere else.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "d88/image_file.h"

#include "archives/archive_images.h"

namespace tevigrab {

// What the search of a folder found, in order: an image, an archive, a folder it could not
// read, or a link named as an image that reaches no file.
struct Found {
    std::string path;  // the image's path, the folder's as given joined with the names below
    // The folders from the given folder's own name down to the one holding the image, for
    // the image's folder to keep its place in the tree; none for "." and "..".
    std::vector<std::string> tree;
    // Where an image found below a folder given lies, to be opened as it was found; none
    // for an image named itself.
    d88::ImageFile::FoundPlace place;
    // Which file the image was when it was found, where the search could tell; else it is
    // asked for when it is needed (see IdentityOfFile).
    common::FileIdentity identity;
    std::string error;          // when not empty: the folder at path could not be read, and why
    bool holdsNoImage = false;  // the folder at path was read, and holds no image
    bool brokenLink = false;    // path is a link that reaches no file: error says why
    bool archive = false;       // path names an archive, whose images are found in it
    // For an image inside an archive: the images listed in the archive, which of them it
    // is, and the archive file its folder is made beside when the image's is.
    std::shared_ptr<archives::ArchiveImages> inArchive = nullptr;
    std::size_t item = 0;
    std::string archiveFile = {};
};

// True when path names a folder (following links: the user named it).
bool IsFolder(const std::string& path);

// Which file path reaches (following links), if the system can tell.
common::FileIdentity IdentityOfFile(const std::string& path);

// The images and archives in the folder at path and below it.
std::vector<Found> FindImages(const std::string& path);

// The system's part: a folder open for the search.
struct FolderEntry {
    std::string name;
    enum Kind {
        kFolder,      // a folder reached by no link
        kFile,        // a file, or a link to one
        kBrokenLink,  // a link that reaches no file: error says why
    } kind;
    common::FileIdentity identity;  // of the file, where reading the folder tells it
    std::string error;
};
class SearchedFolder {
  public:
    virtual ~SearchedFolder() = default;

    // The folder at path, followed wherever it leads (the user named it); null with the
    // error when it cannot be opened.
    static std::unique_ptr<SearchedFolder> Open(const std::string& path, std::string& error);

    // Its folders, files and broken links; false with the error when it cannot be read.
    virtual bool Read(std::vector<FolderEntry>& entries, std::string& error) = 0;

    // The folder name inside it, never through a link; null with the error when it cannot
    // be opened, and with no error when it is no folder (any more: a link put in its place).
    virtual std::unique_ptr<SearchedFolder> OpenInside(const std::string& name,
                                                       std::string& error) = 0;
};

}  // namespace tevigrab
