// The search for images below a folder, the same on every system.
#include "image_search.h"

#include <algorithm>

#include "image_folders.h"

namespace {

bool EndsWithoutCase(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), text.end() - static_cast<long>(ending.size()),
                      [](char a, char b) {
                          return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
                      });
}

void Search(const std::string& path, std::vector<std::string>& tree, std::vector<Found>& found) {
    std::vector<FolderEntry> entries;
    std::string error;
    if (!ReadFolder(path, entries, error)) {
        found.push_back({path, tree, error, false});
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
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

bool IsImageName(const std::string& name) {
    for (const char* extension : {".d88", ".d77", ".88d"}) {
        if (EndsWithoutCase(name, extension) ||
            EndsWithoutCase(name, extension + std::string(".gz"))) {
            return true;
        }
    }
    return false;
}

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
    return found;
}
