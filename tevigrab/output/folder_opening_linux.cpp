// Output folders reached on Linux (see folder_opening_linux.h).
#include "tevigrab/output/folder_opening_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/file_identity_posix.h"
#include "common/paths.h"

using common::LastSystemError;

namespace tevigrab::output {

namespace {

// Makes the folder at path and every folder on its way that is missing, as mkdir -p makes
// them: with the user's umask.
common::SystemError MakeFolders(const std::string& path) {
    const std::string_view separators = common::PathSeparators();
    for (std::size_t at = path.find_first_of(separators, 1); at != std::string::npos;
         at = path.find_first_of(separators, at + 1)) {
        if (mkdir(path.substr(0, at).c_str(), 0777) != 0 && errno != EEXIST)
            return LastSystemError();
    }
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return LastSystemError();
    return {};
}

// The folder name inside the folder open as parent, opened (made first when missing and
// make is true) and never followed when it is a link, through the spelling parent holds
// for it, which stored is given; -1 and the failure in opened if not.
int OpenInside(int parent, const std::string& name, bool make, OpenedFolder& opened,
               std::string& stored) {
    if (!common::IsPlainName(name)) {
        opened.error = {EINVAL};
        return -1;
    }
    // A path alone, which the calls relative to it take: it needs no permission to read
    // the folder, as writing there does not.
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int folder = openat(parent, name.c_str(), kFlags);
    bool made = false;
    if (folder < 0 && errno == ENOENT && make) {
        made = mkdirat(parent, name.c_str(), 0777) == 0;
        if (!made && errno != EEXIST) {
            opened.error = LastSystemError();
            opened.making = true;
            return -1;
        }
        folder = openat(parent, name.c_str(), kFlags);
    }
    if (folder >= 0) {
        // A folder just made holds the name as it is spelled.
        HeldSpellings spellings(parent);
        stored = made ? name : StoredSpelling(name, spellings);
        if (stored == name) return folder;
        const int held = openat(parent, stored.c_str(), kFlags);
        if (held < 0) {
            stored = name;
            return folder;
        }
        close(folder);
        return held;
    }
    opened.error = LastSystemError();
    // A link opened as a path is the link itself, which is no folder.
    struct stat entry {};
    if (errno == ENOTDIR && fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(entry.st_mode)) {
        opened.failure = FolderFailure::kSymbolicLink;
    }
    return -1;
}

}  // namespace

bool HeldSpellings::Reaches(const std::string& name) {
    struct stat status {};
    reachedNothing = fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0;
    return !reachedNothing;
}

bool HeldSpellings::Names(std::vector<std::string>& names) {
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listed < 0 ? nullptr : fdopendir(listed);
    if (entries == nullptr) {
        if (listed >= 0) close(listed);
        return false;
    }
    errno = 0;
    for (const dirent* entry = readdir(entries); entry != nullptr; entry = readdir(entries)) {
        names.emplace_back(entry->d_name);
    }
    const bool whole = errno == 0;
    closedir(entries);
    return whole;
}

ReachedFolder ReachFolder(const std::string& base, const std::vector<std::string>& inside,
                          bool make, OpenedFolder& opened) {
    opened.path = base;
    const char* const named = base.empty() ? "." : base.c_str();
    int folder = open(named, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT && make) {
        if (common::SystemError error = MakeFolders(base)) {
            opened.error = error;
            opened.making = true;
            return {};
        }
        folder = open(named, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (folder < 0) {
        opened.error = LastSystemError();
        return {};
    }
    std::string place = base;
    for (const std::string& name : inside) {
        opened.path = common::PathInside(opened.path, {name});
        std::string stored;
        const int next = OpenInside(folder, name, make, opened, stored);
        close(folder);
        if (next < 0) return {};
        folder = next;
        place = common::PathInside(place, {stored});
    }
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        opened.error = LastSystemError();
        close(folder);
        return {};
    }
    return {folder, common::IdentityOf(status), std::move(place)};
}

}  // namespace tevigrab::output
