// Folders searched on POSIX systems by descriptors: each folder opened relative to the one
// above it, never through a link (openat with O_NOFOLLOW), and read through its own
// descriptor (fdopendir); each entry looked at without following a link, and a link
// followed only to tell whether it reaches a file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_identity_posix.h"
#include "common/system_error.h"
#include "tevigrab/image_search.h"

namespace tevigrab {

namespace {

// Reading the entries needs a descriptor that may read; no program TEVIGRAB might start
// inherits it.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string LastErrorText() { return common::DescribeSystemError(common::LastSystemError()); }

class PosixSearchedFolder final : public SearchedFolder {
  public:
    explicit PosixSearchedFolder(int opened) : descriptor(opened) {}
    ~PosixSearchedFolder() override { close(descriptor); }
    PosixSearchedFolder(const PosixSearchedFolder&) = delete;
    PosixSearchedFolder& operator=(const PosixSearchedFolder&) = delete;

    bool Read(std::vector<FolderEntry>& entries, std::string& error) override;
    std::unique_ptr<SearchedFolder> OpenInside(const std::string& name,
                                               std::string& error) override;

  private:
    // The names of its entries but . and ..; false with the error when it cannot be read.
    bool ReadNames(std::vector<std::string>& names, std::string& error) const;

    int descriptor;
};

bool PosixSearchedFolder::Read(std::vector<FolderEntry>& entries, std::string& error) {
    std::vector<std::string> names;
    if (!ReadNames(names, error)) return false;
    // Each looked at once the listing is whole: what becomes of one meanwhile is seen at
    // its own look.
    for (std::string& name : names) {
        struct stat status {};
        if (fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            entries.push_back({std::move(name), FolderEntry::kFolder, {}, {}});
        } else if (S_ISREG(status.st_mode)) {
            entries.push_back(
                {std::move(name), FolderEntry::kFile, common::IdentityOf(status), {}});
        } else if (S_ISLNK(status.st_mode)) {
            if (fstatat(descriptor, name.c_str(), &status, 0) != 0) {
                entries.push_back({std::move(name), FolderEntry::kBrokenLink, {}, LastErrorText()});
            } else if (S_ISREG(status.st_mode)) {
                entries.push_back(
                    {std::move(name), FolderEntry::kFile, common::IdentityOf(status), {}});
            }
        }
    }
    return true;
}

bool PosixSearchedFolder::ReadNames(std::vector<std::string>& names, std::string& error) const {
    // The listing takes a descriptor of its own, which closedir closes.
    const int listed = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    DIR* const folder = listed < 0 ? nullptr : fdopendir(listed);
    if (folder == nullptr) {
        error = LastErrorText();
        if (listed >= 0) close(listed);
        return false;
    }
    errno = 0;
    for (const dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
        errno = 0;
    }
    const int failure = errno;
    closedir(folder);
    if (failure != 0) {
        error = common::DescribeSystemError({static_cast<unsigned long>(failure)});
        return false;
    }
    return true;
}

std::unique_ptr<SearchedFolder> PosixSearchedFolder::OpenInside(const std::string& name,
                                                                std::string& error) {
    const int inside = openat(descriptor, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (inside >= 0) return std::make_unique<PosixSearchedFolder>(inside);
    // A link, or a file, where the folder was.
    if (errno != ELOOP && errno != ENOTDIR) error = LastErrorText();
    return nullptr;
}

}  // namespace

// A path that cannot be looked up, such as a missing one or a dangling link, counts as no folder.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

common::FileIdentity IdentityOfFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? common::IdentityOf(status) : common::FileIdentity{};
}

std::unique_ptr<SearchedFolder> SearchedFolder::Open(const std::string& path, std::string& error) {
    const int folder = open(path.c_str(), kFolderFlags);
    if (folder >= 0) return std::make_unique<PosixSearchedFolder>(folder);
    error = LastErrorText();
    return nullptr;
}

}  // namespace tevigrab
