// The folders a search of folders went through, as the images it found there are opened:
// each folder opened once, inside the one above it as the search went, and held while
// images in it or below it are still to be opened, where opening each image by its names
// from the folder searched would open every folder again for every image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/system_error.h"
#include "d88/image_file.h"

namespace d88 {

class FoundFolder {
  public:
    // The folder searched, as it was given (followed wherever it leads: the user named it).
    static std::shared_ptr<FoundFolder> Searched(const std::string& path);

    // The folder name inside above, never reached through a link.
    static std::shared_ptr<FoundFolder> Inside(const std::shared_ptr<FoundFolder>& above,
                                               const std::string& name);

    // The folder that holds the image found at place: the one the search holds for it, or
    // else one reached by its names from the folder searched, for this image alone.
    static std::shared_ptr<FoundFolder> Holding(const ImageFile::FoundPlace& place);

    ~FoundFolder();
    FoundFolder(const FoundFolder&) = delete;
    FoundFolder& operator=(const FoundFolder&) = delete;

    // Counts one image more, in this folder, to be opened by Hold and Release.
    void AddImage();

    // This folder open for opening an image inside it, and the folders above it opened as
    // far as it needed them; kNoHandle with the system's error when one of them could not
    // be opened (a link, or no folder, where the search saw one: ENOTDIR). Stays open until
    // Release for that image, whichever job holds it.
    std::intptr_t Hold(common::SystemError& error);

    // The image Hold was for is opened (or could not be): its folders are closed once every
    // image counted in them or below them has been.
    void Release();

    static constexpr std::intptr_t kNoHandle = -1;

  private:
    FoundFolder(std::shared_ptr<FoundFolder> outer, std::string own,
                std::shared_ptr<std::mutex> lock);

    // Hold's part, with the tree's lock taken.
    std::intptr_t HoldLocked(common::SystemError& error);

    // The system's part: the folder searched opened by its path, one inside a folder by its
    // name, and closing either.
    static std::intptr_t OpenSearched(const std::string& path, common::SystemError& error);
    static std::intptr_t OpenInside(std::intptr_t folder, const std::string& name,
                                    common::SystemError& error);
    static void Close(std::intptr_t folder);

    const std::shared_ptr<FoundFolder> above;  // none for the folder searched
    const std::string name;                    // inside above, or the searched folder's path
    // One lock for the folders of one search: a folder is opened, counted and closed under
    // it, by whichever job opens an image below it.
    const std::shared_ptr<std::mutex> tree;
    std::intptr_t handle = kNoHandle;
    std::size_t imagesLeft = 0;  // in it or below it, not yet released
};

}  // namespace d88
