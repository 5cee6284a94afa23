// The spelling a folder holds, found by looking: one look at another spelling in every
// folder that tells case apart, the folder read only where it may fold case.
#include "tevigrab/output/stored_spelling.h"

#include <algorithm>

#include "common/ascii_case.h"

namespace tevigrab::output {

namespace {

// name with the case of its letters A to Z swapped.
std::string SwappedCase(std::string name) {
    for (char& c : name)
        c = c >= 'a' && c <= 'z' ? common::ascii::Upper(c) : common::ascii::Lower(c);
    return name;
}

bool SameButCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return common::ascii::Upper(x) == common::ascii::Upper(y);
    });
}

}  // namespace

std::string StoredSpelling(const std::string& name, FolderSpellings& folder) {
    const std::string swapped = SwappedCase(name);
    // A name without such letters has no other spelling.
    if (swapped == name || !folder.Reaches(swapped)) return name;
    std::vector<std::string> names;
    if (!folder.Names(names) || std::find(names.begin(), names.end(), name) != names.end()) {
        return name;
    }
    std::string stored;
    for (const std::string& held : names) {
        if (!SameButCase(held, name)) continue;
        // Two of them: a folder that tells case apart after all.
        if (!stored.empty()) return name;
        stored = held;
    }
    return stored.empty() ? name : stored;
}

}  // namespace tevigrab::output
