// The output folder on Windows: names from the disk are in the system's ANSI code page, or
// UTF-8 when decoded from Shift_JIS; the folder the user named may hold any Unicode
// character.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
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
    return win32_text::Widen(NameAsText(name, encoding));
}

// Which file handle is; unknown when the system cannot tell.
FileIdentity IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(handle, &information) ? IdentityOf(information)
                                                            : FileIdentity{};
}

// A file made for writing and recorded as unfinished; others may only delete it meanwhile,
// which is how the console handler removes it.
struct MadeFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileIdentity identity;
    SystemError error;  // why it could not be made
};

// Creates a new file at path.
MadeFile CreateRecorded(const std::wstring& path) {
    EventsHeld held;
    MadeFile made;
    made.handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made.handle == INVALID_HANDLE_VALUE) {
        made.error = LastSystemError();
        return made;
    }
    made.identity = IdentityOfHandle(made.handle);
    unfinished_file::Record(path, made.identity);
    return made;
}

// Notes in result that the file at path, which could not be removed for error, stays.
void LeaveTemporary(PutResult& result, const std::wstring& path, SystemError error) {
    const std::size_t slash = path.find_last_of(L'\\');
    result.leftTemporary =
        win32_text::Narrow(slash == std::wstring::npos ? path : path.substr(slash + 1));
    result.leftTemporaryError = error;
}

// Removes the file made at path, if the path still reaches it; notes in result when it
// must stay.
void RemoveMade(const std::wstring& path, const FileIdentity& made, PutResult& result) {
    if (SystemError error = unfinished_file::RemoveIfHolds(path, made)) {
        LeaveTemporary(result, path, error);
    }
}

// Writes count bytes to file; the error of the write that failed, or none.
SystemError WriteAll(HANDLE file, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(count - done, kWriteChunk));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes + done, asked, &wrote, nullptr)) return LastSystemError();
        if (wrote == 0) return {ERROR_DISK_FULL};
        done += wrote;
    }
    return {};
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

// Which file path names; unknown when it names none or the system cannot tell.
FileIdentity IdentityAt(const std::wstring& path) {
    const HANDLE entry =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return {};
    const FileIdentity identity = IdentityOfHandle(entry);
    CloseHandle(entry);
    return identity;
}

// Puts the whole file at temporary, made as made, in path's place, where old stood (a
// regular file there, overFile, hands its ACL, owner and attributes on to the new file, as
// ReplaceFileW does); when that cannot be done, the new file is moved in as over anything
// else, with the folder's permissions.
PutResult MoveIntoPlace(const std::wstring& temporary, const FileIdentity& made,
                        const std::wstring& path, const FileIdentity& old, bool overFile) {
    if (overFile) {
        // The old file waits under a name beside the temporary one while the new file takes
        // its place, so that no failure on the way loses it.
        const std::wstring backup = temporary.substr(0, temporary.size() - 4) + L".old";
        PutResult result = PutResult::Written();
        if (ReplaceFileW(path.c_str(), temporary.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
            RemoveMade(backup, old, result);
            return result;
        }
        // The new file could not take the name, which the old one has left for the backup
        // name: the new one takes it now, or else the old one takes it back. Should that
        // fail too, the old one stays under the backup name.
        if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            if (MoveFileExW(temporary.c_str(), path.c_str(), 0)) {
                RemoveMade(backup, old, result);
                return result;
            }
            const SystemError failure = LastSystemError();
            if (!MoveFileExW(backup.c_str(), path.c_str(), 0)) {
                const SystemError backFailure = LastSystemError();
                // Another program made a file under the name meanwhile: it keeps it, and
                // the old file goes as it would have.
                if (IdentityAt(path).known) {
                    result =
                        PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
                    RemoveMade(backup, old, result);
                    return result;
                }
                result = PutResult::Failed(PutOutcome::kCannotWrite, failure);
                LeaveTemporary(result, backup, backFailure);
                return result;
            }
        }
        // Every other failure left both files under their own names (a backup name given,
        // also ERROR_UNABLE_TO_MOVE_REPLACEMENT): the new file is moved in as any other.
    }
    // A move cannot be taken back: the new file is checked to be the one written.
    const HANDLE named = CreateFileW(temporary.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const bool ours = named != INVALID_HANDLE_VALUE && IdentityOfHandle(named).IsSameFile(made);
    if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
    if (!ours) return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return PutResult::Written();
    }
    // A file the user may write but not replace was protected, like a read-only one.
    const SystemError failure = LastSystemError();
    return PutResult::Failed(
        failure.code == ERROR_ACCESS_DENIED ? PutOutcome::kCannotCreate : PutOutcome::kCannotWrite,
        failure);
}

// True when path names a file of exactly the count bytes.
bool HoldsExactlyAt(const std::wstring& path, const std::uint8_t* bytes, std::size_t count) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    const bool same = GetFileSizeEx(file, &size) &&
                      static_cast<std::uint64_t>(size.QuadPart) == count &&
                      HoldsExactly(file, bytes, count);
    CloseHandle(file);
    return same;
}

// The mutex every run into one folder shares, named after the folder's final path (any
// case), so that runs take turns to swap files into place there; null when the folder's
// path is unknown.
HANDLE FolderMutex(const std::wstring& finalPrefix) {
    if (finalPrefix.empty()) return nullptr;
    std::wstring folded = finalPrefix;
    CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    // A name of a kernel object may hold no backslash, nor be as long as a path: the path's
    // FNV-1a hash stands for it.
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t character : folded) {
        hash = (hash ^ static_cast<std::uint16_t>(character)) * 1099511628211ull;
    }
    wchar_t name[64];
    swprintf(name, 64, L"Local\\TEVIGRAB-%016llx", static_cast<unsigned long long>(hash));
    return CreateMutexW(nullptr, FALSE, name);
}

class Win32OutputFolder final : public OutputFolder {
  public:
    explicit Win32OutputFolder(std::wstring folderPrefix)
        : prefix(std::move(folderPrefix)),
          finalPrefix(FinalFolderPath(prefix)),
          turns(FolderMutex(finalPrefix)) {
        unfinished_file::Install();
    }
    ~Win32OutputFolder() override {
        if (turnTaken) ReleaseMutex(turns);
        if (turns != nullptr) CloseHandle(turns);
    }
    Win32OutputFolder(const Win32OutputFolder&) = delete;
    Win32OutputFolder& operator=(const Win32OutputFolder&) = delete;

    PutResult Put(const std::string& name, NameEncoding encoding, const std::uint8_t* bytes,
                  std::size_t count, WhenExisting when) override;

  private:
    // What to do with the entry that already stands at path, the folder and name.
    PutResult PutOverExisting(const std::wstring& path, const std::wstring& name,
                              const std::uint8_t* bytes, std::size_t count, WhenExisting when);
    // True when the file open as existing is the very entry name in the folder, not one a
    // link under that name reaches.
    bool IsOwnEntry(HANDLE existing, std::wstring name) const;
    // Writes the bytes to a new file beside path and moves it into path's place, where old
    // stands; overFile tells whether that is a regular file.
    PutResult Replace(const std::wstring& path, const FileIdentity& old, const std::uint8_t* bytes,
                      std::size_t count, bool overFile);

    std::wstring prefix;       // the folder and a backslash; empty for the current directory
    std::wstring finalPrefix;  // the folder's final path and a backslash; empty if unknown
    HANDLE turns;              // the folder's mutex; null when there is none
    bool turnTaken = false;    // the mutex is held

    // Waits, the first time, until no other run replaces files in the folder, and then
    // holds its mutex as long as the folder is open (a run that ends gives it up).
    void TakeTurn();
};

void Win32OutputFolder::TakeTurn() {
    // Held for the rest of the volume rather than for each file.
    if (turnTaken || turns == nullptr) return;
    const DWORD waited = WaitForSingleObject(turns, INFINITE);
    turnTaken = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

PutResult Win32OutputFolder::Put(const std::string& name, NameEncoding encoding,
                                 const std::uint8_t* bytes, std::size_t count, WhenExisting when) {
    const std::wstring systemName = SystemFileName(name, encoding);
    const std::wstring path = prefix + systemName;
    // A fresh folder is the common case: one call makes the file, and nothing existed to lose.
    const MadeFile made = CreateRecorded(path);
    if (made.handle == INVALID_HANDLE_VALUE) {
        if (made.error.code != ERROR_FILE_EXISTS && made.error.code != ERROR_ALREADY_EXISTS) {
            return PutResult::Failed(PutOutcome::kCannotCreate, made.error);
        }
        if (when == WhenExisting::kKeepAll) return PutResult::WithOutcome(PutOutcome::kKept);
        return PutOverExisting(path, systemName, bytes, count, when);
    }
    SystemError failure = WriteAll(made.handle, bytes, count);
    EventsHeld held;
    if (!CloseHandle(made.handle) && !failure) failure = LastSystemError();
    PutResult result =
        failure ? PutResult::Failed(PutOutcome::kCannotWrite, failure) : PutResult::Written();
    // Another program may have put a file of its own under the name meanwhile: only the
    // file made here goes.
    if (failure) RemoveMade(path, made.identity, result);
    unfinished_file::Forget();
    return result;
}

PutResult Win32OutputFolder::PutOverExisting(const std::wstring& path, const std::wstring& name,
                                             const std::uint8_t* bytes, std::size_t count,
                                             WhenExisting when) {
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
        const SystemError error = LastSystemError();
        return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND
                   ? Replace(path, {}, bytes, count, false)
                   : PutResult::Failed(PutOutcome::kCannotCreate, error);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(existing, &information) != 0;
    const SystemError unknown = known ? SystemError{} : LastSystemError();
    const DWORD attributes = information.dwFileAttributes;
    const FileIdentity identity = IdentityOf(information);
    const std::uint64_t size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;

    std::optional<PutResult> decided;
    const bool plainFile =
        known && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (!known) {
        decided = PutResult::Failed(PutOutcome::kCannotCreate, unknown);
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        decided = PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kFolderInTheWay);
    } else if (plainFile) {
        // A plain file: never the image; one the user made read-only is left alone unless
        // it holds the bytes already, and then it needs no writing.
        if (identity.IsSameFile(protectedFile)) {
            decided = PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kIsTheImage);
        } else if (readable && size == count && HoldsExactly(existing, bytes, count)) {
            decided = PutResult::WithOutcome(PutOutcome::kUnchanged);
        } else if (when == WhenExisting::kKeepFiles) {
            decided = PutResult::WithOutcome(PutOutcome::kKept);
        } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            decided = PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kReadOnly);
        }
    }
    // Only the very entry of the folder hands its ACL and attributes on: ReplaceFileW would
    // move whatever a link reaches, and wine shows a link as the file it reaches.
    const bool handsOn = !decided && plainFile && IsOwnEntry(existing, name);
    CloseHandle(existing);
    return decided ? *decided : Replace(path, identity, bytes, count, handsOn);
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

PutResult Win32OutputFolder::Replace(const std::wstring& path, const FileIdentity& old,
                                     const std::uint8_t* bytes, std::size_t count, bool overFile) {
    // Longer than the 13 characters of any name a disk can give, so never one of them.
    constexpr unsigned kAttempts = 100;
    std::wstring temporary;
    MadeFile made;
    for (unsigned attempt = 0; attempt < kAttempts && made.handle == INVALID_HANDLE_VALUE;
         ++attempt) {
        temporary = prefix + L".TEVIGRAB-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(attempt) + L".tmp";
        made = CreateRecorded(temporary);
        if (made.handle == INVALID_HANDLE_VALUE && made.error.code != ERROR_FILE_EXISTS) break;
    }
    if (made.handle == INVALID_HANDLE_VALUE) {
        return PutResult::Failed(PutOutcome::kCannotCreate, made.error);
    }
    SystemError failure = WriteAll(made.handle, bytes, count);
    if (!CloseHandle(made.handle) && !failure) failure = LastSystemError();
    // Taken before the console events are held: a run that waits for its turn can still
    // be interrupted.
    if (!failure) TakeTurn();
    EventsHeld held;
    PutResult result = PutResult::Failed(PutOutcome::kCannotWrite, failure);
    if (!failure) {
        // Another run may have put its file there since this one looked: it stays, and
        // the name holds the bytes if that run's image held the same.
        const bool changed = old.known && !IdentityAt(path).IsSameFile(old);
        result = !changed ? MoveIntoPlace(temporary, made.identity, path, old, overFile)
                 : HoldsExactlyAt(path, bytes, count)
                     ? PutResult::WithOutcome(PutOutcome::kUnchanged)
                     : PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    }
    if (result.outcome != PutOutcome::kWritten) RemoveMade(temporary, made.identity, result);
    unfinished_file::Forget();
    return result;
}

}  // namespace

namespace {

// True when path ends where a file name would begin directly: in a separator, or after
// a drive letter alone ("C:" is the current folder of drive C).
bool EndsInSeparator(const std::wstring& path) {
    return !path.empty() && (path.back() == L'\\' || path.back() == L'/' || path.back() == L':');
}

// Makes the folder at path and every folder on its way that is missing.
SystemError MakeFolders(const std::wstring& path) {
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

}  // namespace

OpenedFolder OutputFolder::Open(const std::string& path, bool make) {
    if (path.empty()) return {std::make_unique<Win32OutputFolder>(std::wstring()), {}, false};
    const std::wstring folder = win32_text::Widen(path);
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && make &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
        if (SystemError error = MakeFolders(folder)) return {nullptr, error, true};
        attributes = GetFileAttributesW(folder.c_str());
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) return {nullptr, LastSystemError(), false};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {nullptr, {ERROR_DIRECTORY}, false};
    return {std::make_unique<Win32OutputFolder>(EndsInSeparator(folder) ? folder : folder + L'\\'),
            {},
            false};
}

std::string OutputFolder::PathInside(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return EndsInSeparator(win32_text::Widen(folder)) ? folder + name : folder + '\\' + name;
}

std::size_t OutputFolder::NameStart(const std::string& path) {
    // A drive letter's colon ends the folders too: "C:games.d88".
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}
