// Folders searched on Windows with FindFirstFileW, every path taken literally; a junction
// or any other reparse point that is a folder is never entered.
#include <windows.h>

#include "file_identity_win32.h"
#include "image_search.h"
#include "paths.h"
#include "paths_win32.h"
#include "system_error.h"
#include "win32_text.h"

namespace {

class Win32SearchedFolder final : public SearchedFolder {
  public:
    explicit Win32SearchedFolder(std::string folderPath) : path(std::move(folderPath)) {}

    bool Read(std::vector<FolderEntry>& entries, std::string& error) override;
    std::unique_ptr<SearchedFolder> OpenInside(const std::string& name,
                                               std::string& error) override;

  private:
    std::string path;
};

bool Win32SearchedFolder::Read(std::vector<FolderEntry>& entries, std::string& error) {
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
        const std::string narrow = win32_text::Narrow(name);
        if (folder) {
            entries.push_back({narrow, FolderEntry::kFolder, {}, {}});
        } else {
            entries.push_back(
                {narrow, FolderEntry::kFile, IdentityOfFile(PathInside(path, {narrow})), {}});
        }
    } while (FindNextFileW(search, &entry));
    const SystemError failure = LastSystemError();
    FindClose(search);
    if (failure.code != ERROR_NO_MORE_FILES) {
        error = DescribeSystemError(failure);
        return false;
    }
    return true;
}

std::unique_ptr<SearchedFolder> Win32SearchedFolder::OpenInside(const std::string& name,
                                                                std::string&) {
    const std::string inside = PathInside(path, {name});
    const DWORD attributes = GetFileAttributesW(LiteralPath(inside).c_str());
    // A junction put where the folder was is passed over, as junctions are.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return nullptr;
    }
    return std::make_unique<Win32SearchedFolder>(inside);
}

}  // namespace

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(LiteralPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FileIdentity IdentityOfFile(const std::string& path) {
    // Taken literally: a name such as AUX.d88 is the file, never the device.
    const HANDLE file = CreateFileW(LiteralPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION information{};
    const bool told = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return told ? IdentityOf(information) : FileIdentity{};
}

std::unique_ptr<SearchedFolder> SearchedFolder::Open(const std::string& path, std::string&) {
    // Read as the search comes to it: a folder that cannot be read says so there.
    return std::make_unique<Win32SearchedFolder>(path);
}
