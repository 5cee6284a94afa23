// Which files of a volume a run takes: those of the extension asked for, with a name that
// matches one of the patterns asked for; and what was asked for that selected nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/name_pattern.h"
#include "tevidos/name_encoding.h"
#include "tevidos/tevidos.h"

namespace records {

class Selection {
  public:
    // Takes every file of extension (if given) whose output name matches one of patterns
    // (if any are given), names read in encoding.
    Selection(std::optional<std::string> extension, std::vector<std::string> patterns,
              tevidos::NameEncoding encoding);

    // True when the entry is taken; notes what took it.
    bool Takes(const tevidos::DirEntry& entry);
    // The same, for an entry whose output name is outputName.
    bool Takes(const tevidos::DirEntry& entry, const std::string& outputName);

    // What was asked for that took no file, each as the words after "no file matches"
    // ("the extension DAT", "*.BIN with the extension X"); empty when everything took one,
    // or when nothing was asked for.
    std::vector<std::string> Unmatched() const;

  private:
    std::optional<std::string> extension;
    std::vector<std::string> patterns;
    std::vector<NamePattern> matchers;  // the patterns read, by pattern
    tevidos::NameEncoding encoding;
    std::vector<bool> patternTook;  // by pattern: some file matched it (and the extension)
    bool tookAny = false;
};

}  // namespace records
