// The folders of a search, opened and closed as the images found in them are opened.
#include "d88/found_folder.h"

#include <utility>

namespace d88 {

// Keeps a chain of folder handles, each folder owning a pointer to the one above it, so that
// images found in one search share open folders. AddImage counts an image in its folder and in
// every folder above; Hold opens whatever handles are missing, outermost first; Release lowers the
// same counts and closes folders that reach zero. Each image is counted before its Hold, and
// released once afterwards. One mutex, shared along the chain, guards these steps.
FoundFolder::FoundFolder(std::shared_ptr<FoundFolder> outer, std::string own,
                         std::shared_ptr<std::mutex> lock)
    : above(std::move(outer)), name(std::move(own)), tree(std::move(lock)) {}

std::shared_ptr<FoundFolder> FoundFolder::Searched(const std::string& path) {
    return std::shared_ptr<FoundFolder>(
        new FoundFolder(nullptr, path, std::make_shared<std::mutex>()));
}

std::shared_ptr<FoundFolder> FoundFolder::Inside(const std::shared_ptr<FoundFolder>& above,
                                                 const std::string& name) {
    return std::shared_ptr<FoundFolder>(new FoundFolder(above, name, above->tree));
}

std::shared_ptr<FoundFolder> FoundFolder::Holding(const ImageFile::FoundPlace& place) {
    if (place.held) return place.held;
    std::shared_ptr<FoundFolder> folder = Searched(place.folder);
    // The last name is the image itself, so names a, b, x.d88 build folders a and b only.
    for (std::size_t name = 0; name + 1 < place.names.size(); ++name) {
        folder = Inside(folder, place.names[name]);
    }
    folder->AddImage();
    return folder;
}

FoundFolder::~FoundFolder() {
    if (handle != kNoHandle) Close(handle);
}

void FoundFolder::AddImage() {
    const std::lock_guard<std::mutex> locked(*tree);
    for (FoundFolder* folder = this; folder != nullptr; folder = folder->above.get()) {
        ++folder->imagesLeft;
    }
}

std::intptr_t FoundFolder::Hold(common::SystemError& error) {
    const std::lock_guard<std::mutex> locked(*tree);
    return HoldLocked(error);
}

std::intptr_t FoundFolder::HoldLocked(common::SystemError& error) {
    if (handle != kNoHandle) return handle;
    if (!above) {
        handle = OpenSearched(name, error);
        return handle;
    }
    // Recurses without locking, because the caller already holds the mutex and it is not
    // recursive. When an outer folder fails, its error is passed on and this handle stays unset,
    // so a later call tries again.
    const std::intptr_t outer = above->HoldLocked(error);
    if (outer != kNoHandle) handle = OpenInside(outer, name, error);
    return handle;
}

void FoundFolder::Release() {
    const std::lock_guard<std::mutex> locked(*tree);
    for (FoundFolder* folder = this; folder != nullptr; folder = folder->above.get()) {
        if (folder->imagesLeft > 0) --folder->imagesLeft;
        // Nothing left to open below it: a later opening (none is counted) opens it anew.
        if (folder->imagesLeft == 0 && folder->handle != kNoHandle) {
            // With two images in a/b and one in a, the second release from b closes b, while a
            // stays open with one left.
            Close(folder->handle);
            folder->handle = kNoHandle;
        }
    }
}

}  // namespace d88
