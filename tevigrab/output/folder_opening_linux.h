// Output folders reached on Linux, one name after another, each opened relative to the
// folder above it, never through a link, and through the spelling under which that folder
// holds its name.
#pragma once

#include <string>
#include <vector>

#include "common/file_identity.h"
#include "tevigrab/output/output_folder.h"
#include "tevigrab/output/stored_spelling.h"

namespace tevigrab::output {

// What the folder open as folder tells of the names in it, for the spelling it holds.
class HeldSpellings final : public FolderSpellings {
  public:
    explicit HeldSpellings(int in) : folder(in) {}

    bool Reaches(const std::string& name) override;
    bool Names(std::vector<std::string>& names) override;

    // True when another spelling was looked at and reached nothing: the folder tells case
    // apart.
    bool TellsCaseApart() const { return reachedNothing; }

  private:
    int folder;
    bool reachedNothing = false;
};

// An output folder reached: its descriptor, as a path alone (O_PATH), which folder it is,
// and its place (see OutputFolder::Place); descriptor -1 when it could not be reached.
struct ReachedFolder {
    int descriptor = -1;
    common::FileIdentity identity;
    std::string place;
};

// Reaches the folder that OutputFolder::Open names by base, inside and make, as it says;
// the path and the failure, when it fails, in opened.
ReachedFolder ReachFolder(const std::string& base, const std::vector<std::string>& inside,
                          bool make, OpenedFolder& opened);

}  // namespace tevigrab::output
