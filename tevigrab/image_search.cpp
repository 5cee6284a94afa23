// The search for images below a folder, the same on every system.
#include "image_search.h"

#include <algorithm>

#include "image_names.h"

namespace {

void Search(const std::string& path, std::vector<std::string>& tree, std::vector<Found>& found) {
    std::vector<FolderEntry> entries;
    std::string error;
    if (!ReadFolder(path, entries, error)) {
        found.push_back({path, tree, error, false});
        return;
    }
    for (const FolderEntry& entry : entries) {
        const std::string inside = PathInside(path, {entry.name});
        if (entry.folder) {
            tree.push_back(entry.name);
            Search(inside, tree, found);
            tree.pop_back();
        } else if (IsImageName(entry.name)) {
            found.push_back({inside, tree, {}, false});
        }
    }
}

}  // namespace

std::vector<Found> FindImages(const std::string& path) {
    // The folder's own name heads the tree, as cp -r would place it; "." and ".." are the
    // folders the user stands in, and their contents go in at the top.
    std::string own = path;
    while (own.size() > 1 && (own.back() == '/' || own.back() == '\\')) own.pop_back();
    own = own.substr(NameStart(own));
    std::vector<std::string> tree;
    if (!own.empty() && own != "." && own != ".." && own != "/" && own != "\\") tree.push_back(own);
    std::vector<Found> found;
    Search(path, tree, found);
    // In the order the page in the browser finds them too, which knows only their paths.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return FoundBefore(a.path, b.path); });
    return found;
}
