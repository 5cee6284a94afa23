// Image names, and folder names from them.
#include "records/image_names.h"

#include <algorithm>

#include "common/ascii_case.h"
#include "tevidos/file_name.h"

namespace records {

bool IsImageName(const std::string& name) {
    std::string_view rest = name;
    if (common::ascii::EndsWith(rest, ".gz")) rest.remove_suffix(3);
    for (const char* extension : {".d88", ".d77", ".88d"}) {
        if (common::ascii::EndsWith(rest, extension)) return true;
    }
    return false;
}

std::string FolderNameOf(const std::string& imagePath) {
    if (imagePath == "-") return "stdin";
    const std::string name = imagePath.substr(common::NameStart(imagePath));
    std::string stem = name;
    // games.d88.gz is games, as games.d88 is.
    if (common::ascii::EndsWith(stem, ".gz")) {
        const std::size_t inner = stem.rfind('.', stem.size() - 4);
        if (inner != std::string::npos && inner > 0) stem.resize(stem.size() - 3);
    }
    const std::size_t dot = stem.rfind('.');
    // A name that begins with its only dot has no extension to take away.
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    if (dot != std::string::npos && dot > 0 && tevidos::HoldsAsNamed(stem)) return stem;
    std::string whole = name + ".files";
    // A device name stays one whatever follows its dot.
    if (!tevidos::HoldsAsNamed(whole)) whole.insert(0, 1, '_');
    return whole;
}

std::vector<std::string> VolumeFolderNames(std::vector<std::string> tree,
                                           const std::string& imagePath, int disk,
                                           bool oneOfSeveral) {
    tree.push_back(FolderNameOf(imagePath));
    if (oneOfSeveral) tree.push_back("disk" + std::to_string(disk));
    return tree;
}

bool FoundBefore(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        // The name that ends here is the shorter of the two, and comes first.
        if (common::IsPathSeparator(a[i])) return true;
        if (common::IsPathSeparator(b[i])) return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

std::string FolderOfImage(const std::string& imagePath) {
    std::size_t end = common::NameStart(imagePath);
    // The separator before the name goes, but for a root's own ("/", "C:\\").
    if (end > 1 && common::IsPathSeparator(imagePath[end - 1]) && imagePath[end - 2] != ':') --end;
    return imagePath.substr(0, end);
}

}  // namespace records
