// Folders and files opened by handle on Windows: NtCreateFile with the folder above as the
// root, so that no path is looked up again, and FILE_OPEN_REPARSE_POINT, so that a
// junction or link in a folder's place is opened itself and seen, never followed. Wine
// follows links to folders even so, which the listing's file numbers catch.
#include "common/folder_handle_win32.h"

#include <winternl.h>

#include <cstring>
#include <memory>

#include "common/file_identity_win32.h"
#include "common/paths_win32.h"

// ntdll's listing with a name to look for, which winternl.h leaves out.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE routine,
                                               PVOID context, PIO_STATUS_BLOCK status,
                                               PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS kind, BOOLEAN singleEntry,
                                               PUNICODE_STRING name, BOOLEAN restart);

namespace common {

namespace folder_handle {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Room for many entries of the longest names at once.
constexpr std::size_t kListingBytes = 64 * 1024;

// Opens name inside folder with NtCreateFile; the system's error for a status that is not
// success.
Opened OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG options) {
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    Opened opened;
    const NTSTATUS result =
        NtCreateFile(&opened.handle, access, &attributes, &status, nullptr, 0, kShareAll, FILE_OPEN,
                     options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result < 0) {
        opened.handle = INVALID_HANDLE_VALUE;
        opened.error = {RtlNtStatusToDosError(result)};
    }
    return opened;
}

// The volume serial number of the folder's file system, for its entries' identities.
std::uint64_t VolumeOf(HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(folder, &information) ? information.dwVolumeSerialNumber : 0;
}

Entry EntryFrom(const FILE_ID_BOTH_DIR_INFO& listed, std::uint64_t volume) {
    Entry entry;
    entry.name.assign(listed.FileName, listed.FileNameLength / sizeof(wchar_t));
    entry.attributes = listed.FileAttributes;
    const auto number = static_cast<std::uint64_t>(listed.FileId.QuadPart);
    if (volume != 0 && number != 0) entry.identity = {volume, number, true};
    return entry;
}

}  // namespace

bool IsPlainFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

FileIdentity IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(handle, &information) ? IdentityOf(information)
                                                            : FileIdentity{};
}

Opened OpenFolder(const std::string& path) {
    Opened opened;
    opened.handle = CreateFileW(LiteralPath(path).c_str(), kFolderAccess, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened.handle == INVALID_HANDLE_VALUE) {
        opened.error = LastSystemError();
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(opened.handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(opened.handle);
        opened = {INVALID_HANDLE_VALUE, {ERROR_DIRECTORY}};
    }
    return opened;
}

Opened OpenFolderInside(HANDLE folder, const std::wstring& name) {
    Opened opened =
        OpenRelative(folder, name, kFolderAccess,
                     FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT);
    if (opened.handle == INVALID_HANDLE_VALUE) {
        // A file where the folder was is no folder, and no error.
        if (opened.error.code == ERROR_DIRECTORY) opened.error = {};
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(opened.handle, &information) ||
        !IsPlainFolder(information.dwFileAttributes)) {
        CloseHandle(opened.handle);
        opened = {};
    }
    return opened;
}

Opened OpenFileInside(HANDLE folder, const std::wstring& name, bool forReading) {
    return OpenRelative(folder, name,
                        (forReading ? FILE_GENERIC_READ : FILE_READ_ATTRIBUTES) | SYNCHRONIZE,
                        FILE_NON_DIRECTORY_FILE);
}

bool ReadEntries(HANDLE folder, std::vector<Entry>& entries, SystemError& error) {
    const std::uint64_t volume = VolumeOf(folder);
    const std::unique_ptr<std::uint64_t[]> listing(new std::uint64_t[kListingBytes / 8]);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, kind, listing.get(), kListingBytes)) {
        kind = FileIdBothDirectoryInfo;
        const auto* bytes = reinterpret_cast<const unsigned char*>(listing.get());
        for (;;) {
            const auto* listed = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
            Entry entry = EntryFrom(*listed, volume);
            if (entry.name != L"." && entry.name != L"..") entries.push_back(std::move(entry));
            if (listed->NextEntryOffset == 0) break;
            bytes += listed->NextEntryOffset;
        }
    }
    error = LastSystemError();
    // An empty folder has not even "." to list on some file systems.
    if (error.code == ERROR_NO_MORE_FILES || error.code == ERROR_FILE_NOT_FOUND) error = {};
    return !error;
}

bool EntryOf(HANDLE folder, const std::wstring& name, Entry& entry) {
    // Room for the entry and the longest name.
    std::uint64_t listing[(sizeof(FILE_ID_BOTH_DIR_INFO) + 2 * MAX_PATH + 8) / 8 + 1];
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = NtQueryDirectoryFile(
        folder, nullptr, nullptr, nullptr, &status, listing, sizeof listing,
        static_cast<FILE_INFORMATION_CLASS>(FileIdBothDirectoryInformation), TRUE, &text, TRUE);
    if (result < 0) return false;
    entry = EntryFrom(*reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listing), VolumeOf(folder));
    // Characters such as ? in the name would have matched others.
    return entry.name == name;
}

Opened Reopen(HANDLE folder) {
    // An empty name inside a folder names the folder itself.
    return OpenRelative(folder, L"", kFolderAccess,
                        FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT);
}

}  // namespace folder_handle

}  // namespace common
