// Folders and files on Windows opened by handle, each inside the folder above it and never
// through a junction or other reparse point put in a folder's place: the folders a search
// reads, and the images it found, opened where it found them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/file_identity.h"
#include "common/system_error.h"

namespace common {

namespace folder_handle {

// A handle opened here (the caller closes it), or why none was: no handle and no error
// when what stands at the name is no folder (a link or a file where a folder was).
struct Opened {
    HANDLE handle = INVALID_HANDLE_VALUE;
    SystemError error;
};

// An entry of a folder as its listing shows it.
struct Entry {
    std::wstring name;
    DWORD attributes = 0;
    // The entry's own (a link's, not what it reaches); unknown where the file system
    // numbers no files.
    FileIdentity identity;
};

// True for a folder that is no junction, link or other reparse point.
bool IsPlainFolder(DWORD attributes);

// Which file the handle has open, if the system can tell.
FileIdentity IdentityOfHandle(HANDLE handle);

// The folder at path (taken literally; followed wherever it leads, the user named it),
// open for reading its entries and opening those inside it.
Opened OpenFolder(const std::string& path);

// The folder name inside folder, as OpenFolder opens one, never through a reparse point:
// a handle only when what it opened is a plain folder.
Opened OpenFolderInside(HANDLE folder, const std::wstring& name);

// The file name inside folder, open for reading or only for its attributes (a link to a
// file followed, as the search takes one); a folder at that name is the system's error.
Opened OpenFileInside(HANDLE folder, const std::wstring& name, bool forReading);

// The entries of folder but "." and ".."; false with the system's error.
bool ReadEntries(HANDLE folder, std::vector<Entry>& entries, SystemError& error);

// The entry name of folder as the listing shows it now; false when there is none. Asks
// the system for that name alone, which it heeds only on a handle whose entries have not
// been read yet: one just opened (see Reopen).
bool EntryOf(HANDLE folder, const std::wstring& name, Entry& entry);

// The folder open again in a handle of its own, as OpenFolder opens one: for EntryOf of a
// folder whose handle has been asked already.
Opened Reopen(HANDLE folder);

}  // namespace folder_handle

}  // namespace common
