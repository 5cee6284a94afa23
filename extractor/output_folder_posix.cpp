// The output folder on POSIX systems: one descriptor for the folder and every call relative
// to it, so that no name is joined into a path and no link on the way is followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output_folder.h"
#include "unfinished_file_posix.h"

namespace {

// New files only, never through a link; no program the extractor might start inherits them.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;  // less the user's umask, as every tool makes files
constexpr std::size_t kCompareChunk = 64 * 1024;

using unfinished_file::SignalsHeld;

// Writes count bytes to file; true when every one went out.
bool WriteAll(int file, const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t wrote = write(file, bytes + done, count - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

class PosixOutputFolder final : public OutputFolder {
  public:
    explicit PosixOutputFolder(int descriptor) : folder(descriptor), processId(getpid()) {
        creationMask = umask(0);
        umask(creationMask);
        unfinished_file::Install(folder);
    }
    ~PosixOutputFolder() override { close(folder); }
    PosixOutputFolder(const PosixOutputFolder&) = delete;
    PosixOutputFolder& operator=(const PosixOutputFolder&) = delete;

    // Names are bytes here, so that a name decoded from Shift_JIS is a UTF-8 file name.
    PutResult Put(const std::string& name, NameEncoding encoding, const std::uint8_t* bytes,
                  std::size_t count) override;

  private:
    // Writes the bytes to a new file beside name and moves it into name's place.
    PutResult Replace(const std::string& name, mode_t permissions, const std::uint8_t* bytes,
                      std::size_t count);
    // Creates a file under a name of its own, recorded as unfinished; -1 when none can be made.
    int CreateTemporary(mode_t permissions, std::string& temporary);
    // Puts the whole temporary file in name's place.
    bool MoveIntoPlace(const std::string& temporary, const std::string& name);
    // True when name is a file holding exactly the count bytes.
    bool HoldsExactly(const std::string& name, const std::uint8_t* bytes, std::size_t count) const;

    int folder;
    pid_t processId;
    mode_t creationMask = 0;
    bool canExchange = true;  // false once the file system has refused to swap two names
};

PutResult PosixOutputFolder::Put(const std::string& name, NameEncoding, const std::uint8_t* bytes,
                                 std::size_t count) {
    // A fresh folder is the common case: one call makes the file, and nothing existed to lose.
    int file = -1;
    {
        SignalsHeld held;
        file = openat(folder, name.c_str(), kCreateFlags, kNewFileMode);
        if (file >= 0) unfinished_file::Record(name.c_str());
    }
    if (file >= 0) {
        const bool whole = WriteAll(file, bytes, count);
        SignalsHeld held;
        // The close is checked too: some file systems report a failed write only there.
        const bool closed = close(file) == 0;
        if (!whole || !closed) unlinkat(folder, name.c_str(), 0);
        unfinished_file::Forget();
        return whole && closed ? PutResult::kWritten : PutResult::kCannotWrite;
    }
    if (errno != EEXIST) return PutResult::kCannotCreate;

    struct stat existing {};
    if (fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since: nothing to keep.
        return errno == ENOENT ? Replace(name, kNewFileMode & ~creationMask, bytes, count)
                               : PutResult::kCannotCreate;
    }
    if (S_ISDIR(existing.st_mode)) return PutResult::kCannotCreate;
    if (!S_ISREG(existing.st_mode)) {
        // A link, a pipe or a device is replaced, never opened or written through.
        return Replace(name, kNewFileMode & ~creationMask, bytes, count);
    }
    const FileIdentity identity{static_cast<std::uint64_t>(existing.st_dev),
                                static_cast<std::uint64_t>(existing.st_ino), true};
    if (identity.IsSameFile(protectedFile)) return PutResult::kCannotCreate;
    // A file the user may not write was protected on purpose.
    if (faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return PutResult::kCannotCreate;
    if (static_cast<std::uint64_t>(existing.st_size) == count && HoldsExactly(name, bytes, count)) {
        return PutResult::kUnchanged;
    }
    // Kept, as editors that save by renaming keep them: a private file stays private.
    return Replace(name, existing.st_mode & 0777, bytes, count);
}

PutResult PosixOutputFolder::Replace(const std::string& name, mode_t permissions,
                                     const std::uint8_t* bytes, std::size_t count) {
    std::string temporary;
    const int file = CreateTemporary(permissions, temporary);
    if (file < 0) return PutResult::kCannotCreate;
    // The umask narrowed what creation gave; the old file's bits are set as they were.
    const bool permitted =
        (permissions & ~creationMask) == permissions || fchmod(file, permissions) == 0;
    const bool whole = permitted && WriteAll(file, bytes, count);
    SignalsHeld held;
    const bool closed = close(file) == 0;
    const bool placed = whole && closed && MoveIntoPlace(temporary, name);
    if (!placed) unlinkat(folder, temporary.c_str(), 0);
    unfinished_file::Forget();
    return placed ? PutResult::kWritten : PutResult::kCannotWrite;
}

int PosixOutputFolder::CreateTemporary(mode_t permissions, std::string& temporary) {
    // Longer than the 13 characters of any name a disk can give, so never one of them. Only
    // one file is written at a time, so every file takes the same name in turn: the folder
    // finds a name it has just seen faster than a new one.
    constexpr unsigned kAttempts = 100;
    SignalsHeld held;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        char text[64];
        std::snprintf(text, sizeof text, ".TEVIGRAB-%ld-%u.tmp", static_cast<long>(processId),
                      attempt);
        const int file = openat(folder, text, kCreateFlags, permissions);
        if (file >= 0) {
            temporary = text;
            unfinished_file::Record(text);
            return file;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool PosixOutputFolder::MoveIntoPlace(const std::string& temporary, const std::string& name) {
    if (canExchange) {
        // Swapping the two names leaves a whole file under name at every moment, and on
        // ext4 does not wait for the old file's pages as replacing it by rename does.
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
            if (unlinkat(folder, temporary.c_str(), 0) == 0 || errno != EISDIR) return true;
            // A folder took the name meanwhile: it gets its name back.
            renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE);
            return false;
        }
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) canExchange = false;
    }
    return renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
}

bool PosixOutputFolder::HoldsExactly(const std::string& name, const std::uint8_t* bytes,
                                     std::size_t count) const {
    // Not blocking, so that a pipe put there meanwhile cannot stall the run.
    const int file = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    std::uint8_t chunk[kCompareChunk];
    bool same = true;
    for (std::size_t done = 0; same && done < count;) {
        const ssize_t got = read(file, chunk, std::min(sizeof chunk, count - done));
        if (got < 0 && errno == EINTR) continue;
        same = got > 0 && std::memcmp(chunk, bytes + done, static_cast<std::size_t>(got)) == 0;
        done += same ? static_cast<std::size_t>(got) : 0;
    }
    close(file);
    return same;
}

}  // namespace

std::unique_ptr<OutputFolder> OutputFolder::Open(const std::string& path) {
    const int folder = open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return nullptr;
    return std::make_unique<PosixOutputFolder>(folder);
}
