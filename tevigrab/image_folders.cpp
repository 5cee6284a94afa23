// Folder names from image names, with the separators of this system.
#include "image_folders.h"

#include "file_name.h"

namespace {

// True when text ends in suffix, ASCII letters compared without case.
bool EndsWithoutCase(const std::string& text, const char* suffix) {
    const std::string ending(suffix);
    if (text.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = text[text.size() - ending.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

}  // namespace

std::string FolderNameOf(const std::string& imagePath) {
    if (imagePath == "-") return "stdin";
    const std::string name = imagePath.substr(NameStart(imagePath));
    std::string stem = name;
    // games.d88.gz is games, as games.d88 is.
    if (EndsWithoutCase(stem, ".gz")) {
        const std::size_t inner = stem.rfind('.', stem.size() - 4);
        if (inner != std::string::npos && inner > 0) stem.resize(stem.size() - 3);
    }
    const std::size_t dot = stem.rfind('.');
    // A name that begins with its only dot has no extension to take away.
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    if (dot != std::string::npos && dot > 0 && HoldsAsNamed(stem)) return stem;
    std::string whole = name + ".files";
    // A device name stays one whatever follows its dot.
    if (!HoldsAsNamed(whole)) whole.insert(0, 1, '_');
    return whole;
}

std::size_t NameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of(PathSeparators());
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string PathInside(const std::string& folder, const std::vector<std::string>& names) {
    std::string path = folder;
    for (const std::string& name : names) {
        if (!path.empty() && PathSeparators().find(path.back()) == std::string_view::npos) {
            path += PathSeparators().front();
        }
        path += name;
    }
    return path;
}

std::string FolderOfImage(const std::string& imagePath) {
    std::size_t end = NameStart(imagePath);
    const bool separator = end > 0 && (imagePath[end - 1] == '/' || imagePath[end - 1] == '\\');
    // The separator before the name goes, but for a root's own ("/", "C:\\").
    if (separator && end > 1 && imagePath[end - 2] != ':') --end;
    return imagePath.substr(0, end);
}
