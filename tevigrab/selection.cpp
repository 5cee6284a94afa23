// Files picked by extension and by name.
#include "selection.h"

#include <utility>

#include "name_pattern.h"
#include "report.h"

// The count comes from the member patterns, since wanted has been moved from by then; patterns
// must stay declared before patternTook.
Selection::Selection(std::optional<std::string> wantedExtension, std::vector<std::string> wanted,
                     NameEncoding names)
    : extension(std::move(wantedExtension)),
      patterns(std::move(wanted)),
      encoding(names),
      patternTook(patterns.size(), false) {}

bool Selection::Takes(const tevidos::DirEntry& entry) {
    if (extension && !tevidos::HasExtension(entry, *extension)) return false;
    if (!patterns.empty()) {
        // Matched as listed: the output name, decoded with -j, as this system shows it.
        const std::string name = NameAsText(tevidos::OutputName(entry), encoding);
        bool matched = false;
        // The loop goes on after a match: with A* and *1, the name A1 marks both, or
        // WarnOfUnmatched would report the second.
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            if (MatchesPattern(patterns[i], name)) matched = patternTook[i] = true;
        }
        if (!matched) return false;
    }
    tookAny = true;
    return true;
}

// Meaningful only once Takes has seen the entries. Takes tests the extension first, so a pattern
// that fits only files of another extension stays unmatched; the warning therefore names the
// extension too.
bool Selection::WarnOfUnmatched() const {
    const std::string withExtension = extension ? " with the extension " + *extension : "";
    if (patterns.empty()) {
        if (!extension || tookAny) return true;
        report::Warning("no file matches the extension " + *extension);
        return false;
    }
    bool allTook = true;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (patternTook[i]) continue;
        report::Warning("no file matches " + patterns[i] + withExtension);
        allTook = false;
    }
    return allTook;
}
