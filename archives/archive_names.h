// The names of archives and of their members: which files are archives, the folder an
// archive stands for, and a member's path read as its archiver wrote it and laid out as
// folders through the same name rules as any folder's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace archives {

// True when the file name is an archive's this system may read: .zip, .7z, .lzh, .lha, .rar,
// .cab, .tar and its compressed forms (.tar.gz, .tgz, .tar.bz2, .tbz2, .tar.xz, .txz), in
// any case.
bool IsArchiveName(std::string_view name);

// The name of the folder an archive stands for: its file name less its extension (.tar.gz
// whole); the whole name with ".files" added where that leaves no name this system holds.
std::string ArchiveFolderName(const std::string& archivePath);

// A member's path as text: UTF-8 as it is where it is valid UTF-8 (flagged so, or written
// by a system whose names are UTF-8), else read as code page 932, which Japanese archivers
// wrote, each byte that decodes to nothing a '_'.
std::string MemberText(std::string_view storedName);

// A member's path split into its names: '/' and '\' (as Windows archivers write it) both
// separate, and empty and "." names, an absolute path's root among them, go.
std::vector<std::string> MemberNames(const std::string& memberText);

// A name of a member's path as a folder or file name this system holds, never reaching
// outside the folder it is in: '/', '\', ':' and control bytes (and on Windows what else
// it refuses) become '_', and a name that is still no name of its own (".." or other dots
// only, on Windows a device name or a trailing dot or space) gets ".files".
std::string SafeMemberName(const std::string& name);

}  // namespace archives
