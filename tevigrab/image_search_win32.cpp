// Folders read on Windows with FindFirstFileW; a junction or any other reparse point that
// is a folder is never entered.
#include <windows.h>

#include "image_search.h"
#include "paths_win32.h"
#include "system_error.h"
#include "win32_text.h"

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(LiteralPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ReadFolder(const std::string& path, std::vector<FolderEntry>& entries, std::string& error) {
    // Taken literally, so that the paths of its entries are too (c3\AUX.d88 is a file).
    std::wstring pattern = LiteralPath(path);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        const SystemError failure = LastSystemError();
        // An empty folder has not even "." to find on some file systems.
        if (failure.code == ERROR_FILE_NOT_FOUND) return true;
        error = DescribeSystemError(failure);
        return false;
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (folder && link) continue;
        entries.push_back({win32_text::Narrow(name), folder});
    } while (FindNextFileW(search, &entry));
    const SystemError failure = LastSystemError();
    FindClose(search);
    if (failure.code != ERROR_NO_MORE_FILES) {
        error = DescribeSystemError(failure);
        return false;
    }
    return true;
}
