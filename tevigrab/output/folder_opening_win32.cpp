// Output folders reached on Windows (see folder_opening_win32.h).
#include "tevigrab/output/folder_opening_win32.h"

#include "common/file_identity_win32.h"
#include "common/paths.h"
#include "common/win32_text.h"

using common::LastSystemError;

namespace tevigrab::output {

namespace {

// True when path ends where a file name would begin directly: in a separator, or after
// a drive letter alone ("C:" is the current folder of drive C).
bool EndsInSeparator(const std::wstring& path) {
    return !path.empty() && (path.back() == L'\\' || path.back() == L'/' || path.back() == L':');
}

// Makes the folder at path and every folder on its way that is missing.
common::SystemError MakeFolders(const std::wstring& path) {
    // The folders on the way end at each separator after the root: after a drive letter
    // and its colon, or after the server and share names of a network path.
    std::size_t from = 0;
    if (path.size() >= 2 && path[1] == L':') from = 2;
    if (path.rfind(L"\\\\", 0) == 0) {
        const std::size_t share = path.find_first_of(L"\\/", 2);
        from = share == std::wstring::npos ? path.size() : path.find_first_of(L"\\/", share + 1);
        if (from == std::wstring::npos) from = path.size();
    }
    for (std::size_t at = path.find_first_of(L"\\/", from + 1); at != std::wstring::npos;
         at = path.find_first_of(L"\\/", at + 1)) {
        if (!CreateDirectoryW(path.substr(0, at).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            // A folder the user may not make above one that exists is no matter.
            if (GetFileAttributesW(path.substr(0, at).c_str()) == INVALID_FILE_ATTRIBUTES) {
                return LastSystemError();
            }
        }
    }
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return LastSystemError();
    }
    return {};
}

// The folder that path lies in, as a final path names it; empty when there is none.
std::wstring ParentOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// A folder of the way open, and its final path; empty when the system cannot tell.
struct OpenFolderOnTheWay {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring finalPath;
};

// Opens the folder at path (not following it when it is a reparse point, unless follow),
// kept from being renamed or removed while it is open (unless follow: the user's own); its
// information in information. Unless follow, it must lie in the folder whose final path
// is parent: a folder reached through a link lies elsewhere (wine shows a link as what it
// reaches, not as a reparse point). Invalid, with the failure in opened, if it is none.
OpenFolderOnTheWay OpenFolder(const std::wstring& path, bool follow, const std::wstring& parent,
                              BY_HANDLE_FILE_INFORMATION& information, OpenedFolder& opened) {
    const DWORD share = follow ? kShareAll : FILE_SHARE_READ | FILE_SHARE_WRITE;
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (follow ? DWORD{0} : DWORD{FILE_FLAG_OPEN_REPARSE_POINT});
    OpenFolderOnTheWay folder;
    folder.handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                                flags, nullptr);
    if (folder.handle == INVALID_HANDLE_VALUE) {
        opened.error = LastSystemError();
        return folder;
    }
    folder.finalPath = FinalPath(folder.handle);
    if (!GetFileInformationByHandle(folder.handle, &information)) {
        opened.error = LastSystemError();
    } else if (!follow && ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                           (!parent.empty() && !folder.finalPath.empty() &&
                            !SameIgnoringCase(ParentOf(folder.finalPath), parent)))) {
        opened.failure = FolderFailure::kSymbolicLink;
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        opened.error = {ERROR_DIRECTORY};
    } else {
        return folder;
    }
    CloseHandle(folder.handle);
    folder.handle = INVALID_HANDLE_VALUE;
    return folder;
}

// True when error says that nothing is at the path.
bool IsMissing(common::SystemError error) {
    return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND;
}

// Closes every handle of folders.
void CloseAll(const std::vector<HANDLE>& folders) {
    for (const HANDLE folder : folders) CloseHandle(folder);
}

}  // namespace

bool SameIgnoringCase(const std::wstring& one, const std::wstring& other) {
    return CompareStringOrdinal(one.c_str(), static_cast<int>(one.size()), other.c_str(),
                                static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

std::wstring FinalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);  // the room it needs, its terminating null included
    }
}

ReachedFolder ReachFolder(const std::string& base, const std::vector<std::string>& inside,
                          bool make, OpenedFolder& opened) {
    opened.path = base;
    std::wstring prefix = common::win32_text::Widen(base);
    BY_HANDLE_FILE_INFORMATION information{};
    OpenFolderOnTheWay folder =
        OpenFolder(prefix.empty() ? L"." : prefix, true, {}, information, opened);
    if (folder.handle == INVALID_HANDLE_VALUE && make && !prefix.empty() &&
        IsMissing(opened.error)) {
        if (common::SystemError error = MakeFolders(prefix)) {
            opened.error = error;
            opened.making = true;
            return {};
        }
        folder = OpenFolder(prefix, true, {}, information, opened);
    }
    if (folder.handle == INVALID_HANDLE_VALUE) return {};
    if (!prefix.empty() && !EndsInSeparator(prefix)) prefix += L'\\';
    std::vector<HANDLE> folders = {folder.handle};
    for (const std::string& name : inside) {
        opened.path = common::PathInside(opened.path, {name});
        if (!common::IsPlainName(name)) {
            opened.error = {ERROR_INVALID_NAME};
            CloseAll(folders);
            return {};
        }
        const std::wstring path = prefix + common::win32_text::Widen(name);
        const std::wstring parent = folder.finalPath;
        folder = OpenFolder(path, false, parent, information, opened);
        if (folder.handle == INVALID_HANDLE_VALUE && make && IsMissing(opened.error)) {
            if (!CreateDirectoryW(path.c_str(), nullptr) &&
                GetLastError() != ERROR_ALREADY_EXISTS) {
                opened.error = LastSystemError();
                opened.making = true;
                CloseAll(folders);
                return {};
            }
            folder = OpenFolder(path, false, parent, information, opened);
        }
        if (folder.handle == INVALID_HANDLE_VALUE) {
            CloseAll(folders);
            return {};
        }
        folders.push_back(folder.handle);
        prefix = path + L'\\';
    }
    opened.error = {};
    return {prefix, std::move(folders), folder.finalPath, common::IdentityOf(information)};
}

}  // namespace tevigrab::output
