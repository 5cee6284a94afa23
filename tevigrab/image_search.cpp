// The search for images below a folder, the same on every system.
#include "tevigrab/image_search.h"

#include <algorithm>

#include "archives/archive_names.h"
#include "d88/found_folder.h"
#include "records/image_names.h"

namespace tevigrab {

namespace {

// What a search has reached: the folder's path, its place in the tree that is kept, the
// names from the folder searched down to it, and the folder as its images are to be opened.
struct Reached {
    const std::string& searched;
    std::string path;
    std::vector<std::string>& tree;
    std::vector<std::string>& below;
    std::shared_ptr<d88::FoundFolder> folder;
};

void Search(SearchedFolder& folder, Reached& at, std::vector<Found>& found) {
    std::vector<FolderEntry> entries;
    std::string error;
    if (!folder.Read(entries, error)) {
        found.push_back({at.path, at.tree, {}, {}, error});
        return;
    }
    const std::string path = at.path;
    for (const FolderEntry& entry : entries) {
        const std::string inside = common::PathInside(path, {entry.name});
        if (entry.kind == FolderEntry::kFolder) {
            std::unique_ptr<SearchedFolder> next = folder.OpenInside(entry.name, error);
            if (!next) {
                // No folder any more: a link put in its place, passed over as links to
                // folders are.
                if (!error.empty()) found.push_back({inside, at.tree, {}, {}, error});
                continue;
            }
            const std::shared_ptr<d88::FoundFolder> above = at.folder;
            at.path = inside;
            at.tree.push_back(entry.name);
            at.below.push_back(entry.name);
            at.folder = d88::FoundFolder::Inside(above, entry.name);
            Search(*next, at, found);
            at.folder = above;
            at.below.pop_back();
            at.tree.pop_back();
            at.path = path;
        } else if (records::IsImageName(entry.name) || archives::IsArchiveName(entry.name)) {
            Found image{inside, at.tree, {}, {}, {}};
            image.archive = !records::IsImageName(entry.name);
            image.place = {at.searched, at.below, nullptr};
            image.place.names.push_back(entry.name);
            image.identity = entry.identity;
            if (entry.kind == FolderEntry::kBrokenLink) {
                image.error = entry.error;
                image.brokenLink = true;
            } else if (!image.archive) {
                // Opened once, as the run reads it; an archive is opened again for each
                // image taken from it, by its names.
                image.place.held = at.folder;
                at.folder->AddImage();
            }
            found.push_back(std::move(image));
        }
    }
}

}  // namespace

std::vector<Found> FindImages(const std::string& path) {
    // The folder's own name heads the tree, as cp -r would place it; "." and ".." are the
    // folders the user stands in, and their contents go in at the top.
    std::string own = path;
    while (own.size() > 1 && (own.back() == '/' || own.back() == '\\')) own.pop_back();
    own = own.substr(common::NameStart(own));
    std::vector<std::string> tree;
    if (!own.empty() && own != "." && own != ".." && own != "/" && own != "\\") tree.push_back(own);
    std::vector<Found> found;
    std::string error;
    const std::unique_ptr<SearchedFolder> folder = SearchedFolder::Open(path, error);
    if (!folder) return {{path, tree, {}, {}, error}};
    std::vector<std::string> below;
    Reached at{path, path, tree, below, d88::FoundFolder::Searched(path)};
    Search(*folder, at, found);
    // In the order the page in the browser finds them too, which knows only their paths.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return records::FoundBefore(a.path, b.path); });
    return found;
}

}  // namespace tevigrab
