// Paths split and joined, the same on every system but for its separators.
#include "common/paths.h"

namespace common {

bool IsPathSeparator(char c) { return PathSeparators().find(c) != std::string_view::npos; }

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(PathSeparators()) == std::string::npos;
}

std::size_t NameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of(PathSeparators());
    // "a/b.d88" gives 2; a path ending in a separator gives its own size, an empty last name.
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string PathInside(const std::string& folder, const std::vector<std::string>& names) {
    std::string path = folder;
    for (const std::string& name : names) {
        // An empty folder gets no separator, which would turn a relative path into one from the
        // root. On Windows "C:" already ends in one, so "C:" and "a" give "C:a".
        if (!path.empty() && !IsPathSeparator(path.back())) path += PathSeparators().front();
        path += name;
    }
    return path;
}

}  // namespace common
