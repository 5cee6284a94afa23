// Paths on POSIX systems: folders are separated by '/'.
#include "image_folders.h"

std::size_t NameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string PathInside(const std::string& folder, const std::vector<std::string>& names) {
    std::string path = folder;
    for (const std::string& name : names) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += name;
    }
    return path;
}
