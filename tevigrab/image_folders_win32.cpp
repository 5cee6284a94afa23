// Paths on Windows: folders are separated by '\' or '/', and a drive letter's colon ends the
// folders too ("C:games.d88").
#include "image_folders.h"

std::size_t NameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string PathInside(const std::string& folder, const std::vector<std::string>& names) {
    std::string path = folder;
    for (const std::string& name : names) {
        // A drive letter alone ("C:") is the current folder of that drive.
        if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') {
            path += '\\';
        }
        path += name;
    }
    return path;
}
