// Folders searched on Windows by handles: each folder opened inside the one above it,
// never through a junction or other reparse point (see folder_handle_win32.h), and only
// when it is the very folder the listing showed, so that a folder swapped for a link
// meanwhile leads nowhere else; its entries read through its handle. A reparse point that
// is a folder is never entered; one that is a file is followed to tell whether it reaches
// one.
#include <windows.h>

#include <map>

#include "common/file_identity_win32.h"
#include "common/folder_handle_win32.h"
#include "common/paths_win32.h"
#include "common/system_error.h"
#include "common/win32_text.h"
#include "tevigrab/image_search.h"

namespace tevigrab {

namespace {

class Win32SearchedFolder final : public SearchedFolder {
  public:
    explicit Win32SearchedFolder(HANDLE opened) : handle(opened) {}
    ~Win32SearchedFolder() override { CloseHandle(handle); }
    Win32SearchedFolder(const Win32SearchedFolder&) = delete;
    Win32SearchedFolder& operator=(const Win32SearchedFolder&) = delete;

    bool Read(std::vector<FolderEntry>& entries, std::string& error) override;
    std::unique_ptr<SearchedFolder> OpenInside(const std::string& name,
                                               std::string& error) override;

  private:
    // What a file entry is: a file, or a link that reaches one or none.
    FolderEntry FileEntry(const common::folder_handle::Entry& listed) const;

    HANDLE handle;
    // The folders the listing showed, by name, with their identities.
    std::map<std::string, common::FileIdentity> folders;
};

bool Win32SearchedFolder::Read(std::vector<FolderEntry>& entries, std::string& error) {
    std::vector<common::folder_handle::Entry> listed;
    common::SystemError failure;
    if (!common::folder_handle::ReadEntries(handle, listed, failure)) {
        error = common::DescribeSystemError(failure);
        return false;
    }
    for (const common::folder_handle::Entry& entry : listed) {
        const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (folder && !common::folder_handle::IsPlainFolder(entry.attributes)) continue;
        if (folder) {
            const std::string name = common::win32_text::Narrow(entry.name);
            folders[name] = entry.identity;
            entries.push_back({name, FolderEntry::kFolder, {}, {}});
        } else {
            entries.push_back(FileEntry(entry));
        }
    }
    return true;
}

FolderEntry Win32SearchedFolder::FileEntry(const common::folder_handle::Entry& listed) const {
    FolderEntry entry{
        common::win32_text::Narrow(listed.name), FolderEntry::kFile, listed.identity, {}};
    const bool link = (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!link && listed.identity.known) return entry;
    // The file itself tells, where the listing numbers none; through a link, the file it
    // reaches.
    const common::folder_handle::Opened file =
        common::folder_handle::OpenFileInside(handle, listed.name, false);
    if (file.handle != INVALID_HANDLE_VALUE) {
        entry.identity = common::folder_handle::IdentityOfHandle(file.handle);
        CloseHandle(file.handle);
    } else if (link) {
        entry.kind = FolderEntry::kBrokenLink;
        entry.error = common::DescribeSystemError(file.error);
    }
    return entry;
}

std::unique_ptr<SearchedFolder> Win32SearchedFolder::OpenInside(const std::string& name,
                                                                std::string& error) {
    const common::folder_handle::Opened inside =
        common::folder_handle::OpenFolderInside(handle, common::win32_text::Widen(name));
    if (inside.handle == INVALID_HANDLE_VALUE) {
        if (inside.error) error = common::DescribeSystemError(inside.error);
        return nullptr;
    }
    // Another folder than the listing showed: one reached through a link put in its place,
    // which wine follows.
    const auto listed = folders.find(name);
    if (listed != folders.end() && listed->second.known &&
        !listed->second.IsSameFile(common::folder_handle::IdentityOfHandle(inside.handle))) {
        CloseHandle(inside.handle);
        return nullptr;
    }
    return std::make_unique<Win32SearchedFolder>(inside.handle);
}

}  // namespace

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(common::LiteralPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

common::FileIdentity IdentityOfFile(const std::string& path) {
    const HANDLE file = CreateFileW(common::LiteralPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    const common::FileIdentity identity = common::folder_handle::IdentityOfHandle(file);
    CloseHandle(file);
    return identity;
}

std::unique_ptr<SearchedFolder> SearchedFolder::Open(const std::string& path, std::string& error) {
    const common::folder_handle::Opened folder = common::folder_handle::OpenFolder(path);
    if (folder.handle != INVALID_HANDLE_VALUE) {
        return std::make_unique<Win32SearchedFolder>(folder.handle);
    }
    error = common::DescribeSystemError(folder.error);
    return nullptr;
}

}  // namespace tevigrab
