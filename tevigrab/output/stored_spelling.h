// The spelling under which a folder holds the entry a name reaches: on a file system that
// folds case, Game and game reach one folder, and where the system numbers its nodes by the
// path that reached them (exFAT and FAT through FUSE, as many USB disks are mounted) only
// the one spelling the folder holds gives that folder one identity and one turn's entry.
// One rule, fed with the facts each system's output folder gathers.
#pragma once

#include <string>
#include <vector>

namespace tevigrab::output {

// What the folder that holds a name can tell of the names in it. Each is asked for only
// when the rule needs it.
class FolderSpellings {
  public:
    virtual ~FolderSpellings() = default;

    // True when name, spelled exactly so, reaches an entry of the folder.
    virtual bool Reaches(const std::string& name) = 0;
    // The names the folder holds, as it spells them; false when they cannot be read.
    virtual bool Names(std::vector<std::string>& names) = 0;
};

// The name the folder holds for the entry that name reaches: name itself where the folder
// tells case apart (the spelling of name with the case of its letters A to Z swapped reaches
// nothing, which a folder that folds case would reach) or holds name as it is spelled; else
// the one name it holds that differs from name only in the case of those letters. name
// where the folder cannot tell.
std::string StoredSpelling(const std::string& name, FolderSpellings& folder);

}  // namespace tevigrab::output
