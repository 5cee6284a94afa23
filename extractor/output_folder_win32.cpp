// The output folder on Windows: names from the disk are in the system's ANSI code page, or
// UTF-8 when decoded from Shift_JIS; the folder the user named may hold any Unicode
// character.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "file_identity_win32.h"
#include "output_folder.h"
#include "unfinished_file_win32.h"
#include "win32_text.h"

namespace {

using unfinished_file::EventsHeld;

constexpr DWORD kCompareChunk = 64 * 1024;
constexpr DWORD kWriteChunk = 1 << 30;  // WriteFile takes a 32-bit count
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name a file from the disk has on this system: every name passes here once. Stored
// bytes are text in the ANSI code page, decoded names UTF-8.
std::wstring SystemFileName(const std::string& name, NameEncoding encoding) {
    if (encoding == NameEncoding::kShiftJis) return win32_text::Widen(name);
    if (name.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
    return wide;
}

// Creates a new file at path for writing, recorded as unfinished; others may only delete
// it meanwhile, which is how the console handler removes it.
HANDLE CreateRecorded(const std::wstring& path) {
    EventsHeld held;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) unfinished_file::Record(path);
    return file;
}

// Writes count bytes to file; true when every one went out.
bool WriteAll(HANDLE file, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(count - done, kWriteChunk));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes + done, asked, &wrote, nullptr) || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

// True when file, open for reading, holds exactly the count bytes from where it stands.
bool HoldsExactly(HANDLE file, const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint8_t> chunk(kCompareChunk);
    for (std::size_t done = 0; done < count;) {
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(count - done, kCompareChunk));
        DWORD got = 0;
        if (!ReadFile(file, chunk.data(), asked, &got, nullptr) || got == 0) return false;
        if (std::memcmp(chunk.data(), bytes + done, got) != 0) return false;
        done += got;
    }
    return true;
}

// The path the system gives the file or folder open as handle, every link and junction on
// the way resolved; empty when it cannot tell.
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

// The final path of the folder at path (empty for the current directory), ending in a
// backslash; empty when it cannot tell.
std::wstring FinalFolderPath(const std::wstring& path) {
    const HANDLE folder =
        CreateFileW(path.empty() ? L"." : path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return {};
    std::wstring resolved = FinalPath(folder);
    CloseHandle(folder);
    if (!resolved.empty() && resolved.back() != L'\\') resolved += L'\\';
    return resolved;
}

// Puts the whole file at temporary in path's place. A regular file there (overFile) hands
// its ACL, owner and attributes on to the new file, as ReplaceFileW does; when that cannot
// be done, the new file is moved in as over anything else, with the folder's permissions.
PutResult MoveIntoPlace(const std::wstring& temporary, const std::wstring& path, bool overFile) {
    if (overFile) {
        // The old file waits under a name beside the temporary one while the new file takes
        // its place, so that no failure on the way loses it.
        const std::wstring backup = temporary.substr(0, temporary.size() - 4) + L".old";
        if (ReplaceFileW(path.c_str(), temporary.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
            DeleteFileW(backup.c_str());
            return PutResult::kWritten;
        }
        // The new file could not take the name, which the old one has left for the backup
        // name: the new one takes it now, or else the old one takes it back. Should that
        // fail too, the old one stays under the backup name.
        if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            if (MoveFileExW(temporary.c_str(), path.c_str(), 0)) {
                DeleteFileW(backup.c_str());
                return PutResult::kWritten;
            }
            if (!MoveFileExW(backup.c_str(), path.c_str(), 0)) return PutResult::kCannotWrite;
        }
        // Every other failure left both files under their own names (a backup name given,
        // also ERROR_UNABLE_TO_MOVE_REPLACEMENT): the new file is moved in as any other.
    }
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return PutResult::kWritten;
    }
    // A file the user may write but not replace was protected, like a read-only one.
    return GetLastError() == ERROR_ACCESS_DENIED ? PutResult::kCannotCreate
                                                 : PutResult::kCannotWrite;
}

class Win32OutputFolder final : public OutputFolder {
  public:
    explicit Win32OutputFolder(std::wstring folderPrefix)
        : prefix(std::move(folderPrefix)), finalPrefix(FinalFolderPath(prefix)) {
        unfinished_file::Install();
    }

    PutResult Put(const std::string& name, NameEncoding encoding, const std::uint8_t* bytes,
                  std::size_t count) override;

  private:
    // What to do with the entry that already stands at path, the folder and name.
    PutResult PutOverExisting(const std::wstring& path, const std::wstring& name,
                              const std::uint8_t* bytes, std::size_t count);
    // True when the file open as existing is the very entry name in the folder, not one a
    // link under that name reaches.
    bool IsOwnEntry(HANDLE existing, std::wstring name) const;
    // Writes the bytes to a new file beside path and moves it into path's place; overFile
    // tells whether path holds a regular file.
    PutResult Replace(const std::wstring& path, const std::uint8_t* bytes, std::size_t count,
                      bool overFile);

    std::wstring prefix;       // the folder and a backslash; empty for the current directory
    std::wstring finalPrefix;  // the folder's final path and a backslash; empty if unknown
};

PutResult Win32OutputFolder::Put(const std::string& name, NameEncoding encoding,
                                 const std::uint8_t* bytes, std::size_t count) {
    const std::wstring systemName = SystemFileName(name, encoding);
    const std::wstring path = prefix + systemName;
    // A fresh folder is the common case: one call makes the file, and nothing existed to lose.
    const HANDLE file = CreateRecorded(path);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                   ? PutOverExisting(path, systemName, bytes, count)
                   : PutResult::kCannotCreate;
    }
    const bool whole = WriteAll(file, bytes, count);
    EventsHeld held;
    const bool closed = CloseHandle(file) != 0;
    if (!whole || !closed) DeleteFileW(path.c_str());
    unfinished_file::Forget();
    return whole && closed ? PutResult::kWritten : PutResult::kCannotWrite;
}

PutResult Win32OutputFolder::PutOverExisting(const std::wstring& path, const std::wstring& name,
                                             const std::uint8_t* bytes, std::size_t count) {
    // Opened as the entry itself, a link too, never what it points to; reading is needed
    // only for the comparison.
    constexpr DWORD kInspect = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    HANDLE existing = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  kInspect, nullptr);
    const bool readable = existing != INVALID_HANDLE_VALUE;
    if (!readable) {
        existing = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                               OPEN_EXISTING, kInspect, nullptr);
    }
    if (existing == INVALID_HANDLE_VALUE) {
        // A name that exists but leads nowhere is a link to nothing (wine opens links only
        // through), or gone since: nothing there to keep.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? Replace(path, bytes, count, false)
                   : PutResult::kCannotCreate;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(existing, &information) != 0;
    const DWORD attributes = information.dwFileAttributes;
    const FileIdentity identity = IdentityOf(information);
    const std::uint64_t size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;

    PutResult result = PutResult::kWritten;
    const bool plainFile =
        known && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (!known || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        result = PutResult::kCannotCreate;
    } else if (plainFile) {
        // A plain file: never the image; one the user made read-only is left alone unless
        // it holds the bytes already, and then it needs no writing.
        if (identity.IsSameFile(protectedFile)) {
            result = PutResult::kCannotCreate;
        } else if (readable && size == count && HoldsExactly(existing, bytes, count)) {
            result = PutResult::kUnchanged;
        } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            result = PutResult::kCannotCreate;
        }
    }
    // Only the very entry of the folder hands its ACL and attributes on: ReplaceFileW would
    // move whatever a link reaches, and wine shows a link as the file it reaches.
    const bool handsOn = result == PutResult::kWritten && plainFile && IsOwnEntry(existing, name);
    CloseHandle(existing);
    return result == PutResult::kWritten ? Replace(path, bytes, count, handsOn) : result;
}

bool Win32OutputFolder::IsOwnEntry(HANDLE existing, std::wstring name) const {
    if (finalPrefix.empty()) return false;
    // Windows drops the dots and spaces that end a name.
    name.erase(name.find_last_not_of(L". ") + 1);
    const std::wstring expected = finalPrefix + name;
    const std::wstring resolved = FinalPath(existing);
    return !resolved.empty() &&
           CompareStringOrdinal(resolved.c_str(), static_cast<int>(resolved.size()),
                                expected.c_str(), static_cast<int>(expected.size()),
                                TRUE) == CSTR_EQUAL;
}

PutResult Win32OutputFolder::Replace(const std::wstring& path, const std::uint8_t* bytes,
                                     std::size_t count, bool overFile) {
    // Longer than the 13 characters of any name a disk can give, so never one of them; one
    // file is written at a time, so every file takes the same name in turn.
    constexpr unsigned kAttempts = 100;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < kAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = prefix + L".TEVIGRAB-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(attempt) + L".tmp";
        file = CreateRecorded(temporary);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return PutResult::kCannotCreate;
    const bool whole = WriteAll(file, bytes, count);
    EventsHeld held;
    const bool closed = CloseHandle(file) != 0;
    const PutResult placed =
        whole && closed ? MoveIntoPlace(temporary, path, overFile) : PutResult::kCannotWrite;
    if (placed != PutResult::kWritten) DeleteFileW(temporary.c_str());
    unfinished_file::Forget();
    return placed;
}

}  // namespace

OpenedFolder OutputFolder::Open(const std::string& path) {
    if (path.empty()) return {std::make_unique<Win32OutputFolder>(std::wstring())};
    const std::wstring folder = win32_text::Widen(path);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return {nullptr, error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {nullptr, true};
    return {std::make_unique<Win32OutputFolder>(folder + L'\\')};
}
