// Output folders reached on Windows, one name after another inside the folder the user
// named, never through a junction or another reparse point, each kept open while the run
// writes there so that none is renamed, or made a junction, meanwhile.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/file_identity.h"
#include "tevigrab/output/output_folder.h"

namespace tevigrab::output {

// Handles that let others read, write and delete what they have open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// True when the two texts are the same but for the case of their letters.
bool SameIgnoringCase(const std::wstring& one, const std::wstring& other);

// The path the system gives the file or folder open as handle, every link and junction on
// the way resolved, every name in its long form; empty when it cannot tell.
std::wstring FinalPath(HANDLE handle);

// An output folder reached: the path files are named by inside it (the folder and a
// backslash; empty for the current directory), the handles of the base and of each folder
// inside it, which the caller closes (none when it could not be reached), its final path
// (empty when the system cannot tell) and which folder it is.
struct ReachedFolder {
    std::wstring prefix;
    std::vector<HANDLE> folders;
    std::wstring finalPath;
    common::FileIdentity identity;
};

// Reaches the folder that OutputFolder::Open names by base, inside and make, as it says;
// the path and the failure, when it fails, in opened.
ReachedFolder ReachFolder(const std::string& base, const std::vector<std::string>& inside,
                          bool make, OpenedFolder& opened);

}  // namespace tevigrab::output
