// Files picked by extension and by name.
#include "records/selection.h"

#include <utility>

namespace records {

Selection::Selection(std::optional<std::string> wantedExtension, std::vector<std::string> wanted,
                     tevidos::NameEncoding names)
    : extension(std::move(wantedExtension)),
      patterns(std::move(wanted)),
      matchers(patterns.begin(), patterns.end()),
      encoding(names),
      patternTook(patterns.size(), false) {}

bool Selection::Takes(const tevidos::DirEntry& entry) {
    return Takes(entry, tevidos::OutputName(entry));
}

bool Selection::Takes(const tevidos::DirEntry& entry, const std::string& outputName) {
    // Compared as listed: the extension in the output name, as this system shows it.
    if (extension &&
        !tevidos::SameExtension(tevidos::NameAsText(tevidos::ListedExtension(entry), encoding),
                                *extension)) {
        return false;
    }
    if (!patterns.empty()) {
        // Matched as listed: the output name, decoded with -j, as this system shows it.
        const std::string name = tevidos::NameAsText(outputName, encoding);
        bool matched = false;
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            if (matchers[i].Matches(name)) matched = patternTook[i] = true;
        }
        if (!matched) return false;
    }
    tookAny = true;
    return true;
}

std::vector<std::string> Selection::Unmatched() const {
    if (patterns.empty()) {
        if (!extension || tookAny) return {};
        return {"the extension " + *extension};
    }
    const std::string withExtension = extension ? " with the extension " + *extension : "";
    std::vector<std::string> unmatched;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (!patternTook[i]) unmatched.push_back(patterns[i] + withExtension);
    }
    return unmatched;
}

}  // namespace records
