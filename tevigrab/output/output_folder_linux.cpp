// The output folder on Linux: one descriptor for the folder and every call relative to it,
// so that no name is joined into a path and no link on the way is followed. A replacement
// is written under a temporary name and swapped into place (RENAME_EXCHANGE); runs into
// the same folder take turns to replace files there, so that each sees what the other left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "file_identity_posix.h"
#include "output_folder.h"
#include "unfinished_file_posix.h"

namespace {

// New files only, never through a link; no program TEVIGRAB might start inherits them.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Reading a file in the way: never through a link; not blocking, so that a pipe put there
// meanwhile cannot stall the run.
constexpr int kInspectFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;  // less the user's umask, as every tool makes files
constexpr std::size_t kCompareChunk = 64 * 1024;
// Where a file's POSIX ACL is kept, and room for one of up to 30 entries; and where a
// folder keeps the ACL it gives every file made in it.
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";
constexpr std::size_t kAclRoom = 4 + 30 * 8;
// Temporary names tried before giving up: others' files may hold the first ones.
constexpr unsigned kTemporaryAttempts = 100;

using unfinished_file::SignalsHeld;
using unfinished_file::Slot;

// Writes count bytes to file; the error of the write that failed, or none.
SystemError WriteAll(int file, const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t wrote = write(file, bytes + done, count - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return LastSystemError();
        // A file system that takes nothing without saying why has no room left.
        if (wrote == 0) return {ENOSPC};
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

// True when file, open for reading, holds exactly the count bytes from where it stands.
bool HoldsExactly(int file, const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t chunk[kCompareChunk];
    for (std::size_t done = 0; done < count;) {
        const ssize_t got = read(file, chunk, std::min(sizeof chunk, count - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || std::memcmp(chunk, bytes + done, static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// A file's access ACL, in the form the system keeps it.
struct AccessAcl {
    bool known = true;        // false when it could not be read
    std::vector<char> bytes;  // empty when the file has none: its permission bits say all
};

// The access ACL of the file open as file; when it could not be opened (the user may not
// read it), of the file name in folder, reached through the folder's descriptor.
AccessAcl ReadAccessAcl(int file, int folder, const std::string& name) {
    const std::string path =
        file >= 0 ? std::string() : "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    const auto read = [&](void* into, std::size_t size) {
        return file >= 0 ? fgetxattr(file, kAccessAcl, into, size)
                         : lgetxattr(path.c_str(), kAccessAcl, into, size);
    };
    AccessAcl acl;
    char room[kAclRoom];
    ssize_t got = read(room, sizeof room);
    if (got >= 0) {
        acl.bytes.assign(room, room + got);
        return acl;
    }
    // A longer one is asked for its size first; it may grow again in between.
    while (errno == ERANGE && (got = read(nullptr, 0)) >= 0) {
        acl.bytes.resize(static_cast<std::size_t>(got));
        got = read(acl.bytes.data(), acl.bytes.size());
        if (got >= 0) {
            acl.bytes.resize(static_cast<std::size_t>(got));
            return acl;
        }
    }
    // None, or a file system that keeps none.
    acl.known = errno == ENODATA || errno == ENOTSUP;
    acl.bytes.clear();
    return acl;
}

// True when a move failed because the user may not move the file at the name (a sticky
// folder keeps another's file in place, an attribute makes it immutable): that file was
// protected, not a write that failed.
bool IsRefused(int error) { return error == EPERM || error == EACCES; }

// True when the folder open as folder gives every new file an ACL of its own, or cannot
// tell.
bool GivesDefaultAcl(int folder) {
    const std::string path = "/proc/self/fd/" + std::to_string(folder);
    return getxattr(path.c_str(), kDefaultAcl, nullptr, 0) >= 0 ||
           (errno != ENODATA && errno != ENOTSUP);
}

// Opens the file name in folder for the comparison. Reading it leaves its access time as
// it was where the user may ask so (its owner): a file just written would otherwise get
// its inode rewritten by the read.
int OpenToInspect(int folder, const std::string& name) {
    const int file = openat(folder, name.c_str(), kInspectFlags | O_NOATIME);
    if (file >= 0 || errno != EPERM) return file;
    return openat(folder, name.c_str(), kInspectFlags);
}

class LinuxOutputFolder final : public OutputFolder {
  public:
    LinuxOutputFolder(int descriptor, int lockable)
        : folder(descriptor),
          lockableFolder(lockable),
          processId(getpid()),
          user(geteuid()),
          givesDefaultAcl(GivesDefaultAcl(descriptor)) {
        creationMask = umask(0);
        umask(creationMask);
        unfinished_file::Install(folder);
    }
    // Closing the folder opened for its lock gives the turn up.
    ~LinuxOutputFolder() override {
        if (lockableFolder >= 0) close(lockableFolder);
        close(folder);
    }
    LinuxOutputFolder(const LinuxOutputFolder&) = delete;
    LinuxOutputFolder& operator=(const LinuxOutputFolder&) = delete;

    // Names are bytes here, so that a name decoded from Shift_JIS is a UTF-8 file name.
    PutResult Put(const std::string& name, NameEncoding encoding, const std::uint8_t* bytes,
                  std::size_t count, WhenExisting when) override;

  private:
    // The new bytes of a replacement, in a file of their own under the temporary name
    // until they take the name.
    struct Copy {
        int file = -1;
        struct stat status = {};  // when it was made
        FileIdentity identity;
        bool named = false;  // the temporary name holds it
    };

    // Writes the bytes into a new file under name; nothing when the name exists already.
    std::optional<PutResult> PutNew(const std::string& name, const std::uint8_t* bytes,
                                    std::size_t count);
    // What to do with what stands at name, whose status is existing.
    PutResult PutOverExisting(const std::string& name, const struct stat& existing,
                              const std::uint8_t* bytes, std::size_t count, WhenExisting when);
    // Writes the bytes to a copy and swaps it into name's place; standing is what stood at
    // name when it was looked at, acl the ACL of a file there.
    PutResult Replace(const std::string& name, const struct stat& standing, const AccessAcl& acl,
                      const std::uint8_t* bytes, std::size_t count);
    // True when the user may write the file existing at name.
    bool MayWrite(const std::string& name, const struct stat& existing) const;
    // True when name holds a file of exactly the count bytes.
    bool HoldsExactlyAt(const std::string& name, const std::uint8_t* bytes,
                        std::size_t count) const;
    // Makes the copy under a temporary name of its own, recorded as unfinished.
    SystemError MakeCopy(Copy& copy, mode_t permissions);
    // Gives the copy what the users of the file replaced (if any) rely on: its owner (when
    // root may) and group, its permission bits and its ACL, or no ACL at all.
    SystemError TakeAccessOf(const Copy& copy, const struct stat* replaced, mode_t permissions,
                             const AccessAcl& acl) const;
    // Puts the whole copy, under the temporary name, in name's place. Only with signals held.
    PutResult MoveIntoPlace(const std::string& name, const struct stat& standing, Copy& copy);
    // After the exchange of the temporary name and name: checks that name holds the copy
    // and that what it pushed out is what stood there, which is then removed.
    PutResult AfterExchange(const std::string& name, const struct stat& standing, Copy& copy);
    // True when name holds file; error says why it cannot be told, if it cannot.
    bool NameHolds(const char* name, const FileIdentity& file, SystemError& error) const;
    // Removes name if it holds file; the error when that fails, else none.
    SystemError RemoveIfHolds(const char* name, const FileIdentity& file) const;
    // Removes the temporary name if it holds the copy, noting in result when it must stay.
    // Only with signals held.
    void RemoveTemporary(const Copy& copy, PutResult& result);
    // Notes in result that the temporary name must stay, for error.
    void LeaveTemporary(PutResult& result, SystemError error) const;
    // Waits, the first time, until no other run replaces files in the folder, and then
    // holds the folder's lock as long as it is open. None where the folder cannot be
    // opened for a lock (the user may write there but not read it).
    void TakeTurn();

    int folder;
    int lockableFolder;  // the folder opened for its lock; -1 when it could not be
    bool turnTaken = false;
    pid_t processId;
    uid_t user;  // the effective user, who owns the files made here
    bool givesDefaultAcl;
    mode_t creationMask = 0;
    std::string temporary;    // the temporary file's name, while there is one
    bool canExchange = true;  // false once the file system has refused to swap names
};

PutResult LinuxOutputFolder::Put(const std::string& name, NameEncoding, const std::uint8_t* bytes,
                                 std::size_t count, WhenExisting when) {
    // Looked at first: over the files of an earlier run, a failed create would cost more
    // than this look does in a fresh folder. Twice at most: a name that comes or goes
    // between the look and the create is looked at again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat existing {};
        if (fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            if (when == WhenExisting::kKeepAll) return PutResult::WithOutcome(PutOutcome::kKept);
            return PutOverExisting(name, existing, bytes, count, when);
        }
        if (errno != ENOENT) return PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
        if (std::optional<PutResult> made = PutNew(name, bytes, count)) return *made;
    }
    return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kChangedMeanwhile);
}

std::optional<PutResult> LinuxOutputFolder::PutNew(const std::string& name,
                                                   const std::uint8_t* bytes, std::size_t count) {
    int file = -1;
    FileIdentity made;
    {
        SignalsHeld held;
        file = openat(folder, name.c_str(), kCreateFlags, kNewFileMode);
        if (file < 0) {
            if (errno == EEXIST) return std::nullopt;
            return PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
        }
        struct stat status {};
        if (fstat(file, &status) == 0) made = IdentityOf(status);
        unfinished_file::Record(Slot::kNewFile, name.c_str(), made);
    }
    SystemError failure = WriteAll(file, bytes, count);
    SignalsHeld held;
    // The close is checked too: some file systems report a failed write only there.
    if (close(file) != 0 && !failure) failure = LastSystemError();
    // Another program may have put a file of its own under the name meanwhile: only the
    // file made here goes.
    if (failure) RemoveIfHolds(name.c_str(), made);
    unfinished_file::Forget(Slot::kNewFile);
    return failure ? PutResult::Failed(PutOutcome::kCannotWrite, failure) : PutResult::Written();
}

PutResult LinuxOutputFolder::PutOverExisting(const std::string& name, const struct stat& existing,
                                             const std::uint8_t* bytes, std::size_t count,
                                             WhenExisting when) {
    if (S_ISDIR(existing.st_mode)) {
        return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kFolderInTheWay);
    }
    // A link, a pipe or a device is replaced, never opened or written through.
    if (!S_ISREG(existing.st_mode)) return Replace(name, existing, {}, bytes, count);
    if (IdentityOf(existing).IsSameFile(protectedFile)) {
        return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kIsTheImage);
    }
    // Opened once, for the comparison and the ACL both.
    const int file = OpenToInspect(folder, name);
    const bool same = file >= 0 && static_cast<std::uint64_t>(existing.st_size) == count &&
                      HoldsExactly(file, bytes, count);
    // A file that holds the bytes needs no writing, so it need not be one the user may
    // write; one the user may not write was protected on purpose.
    const bool keep = same || when == WhenExisting::kKeepFiles || !MayWrite(name, existing);
    const AccessAcl acl = keep ? AccessAcl{} : ReadAccessAcl(file, folder, name);
    if (file >= 0) close(file);
    if (same) return PutResult::WithOutcome(PutOutcome::kUnchanged);
    if (when == WhenExisting::kKeepFiles) return PutResult::WithOutcome(PutOutcome::kKept);
    if (keep) return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kReadOnly);
    // Without its ACL the replacement would shut out the users it names and give the
    // file's group what the ACL's mask allows: the file is better left as it is.
    if (!acl.known) return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kAclUnreadable);
    return Replace(name, existing, acl, bytes, count);
}

PutResult LinuxOutputFolder::Replace(const std::string& name, const struct stat& standing,
                                     const AccessAcl& acl, const std::uint8_t* bytes,
                                     std::size_t count) {
    const struct stat* replaced = S_ISREG(standing.st_mode) ? &standing : nullptr;
    // Kept, as editors that save by renaming keep them: a private file stays private.
    const mode_t permissions =
        replaced != nullptr ? replaced->st_mode & 0777 : kNewFileMode & ~creationMask;
    Copy copy;
    if (SystemError error = MakeCopy(copy, permissions)) {
        return PutResult::Failed(PutOutcome::kCannotCreate, error);
    }
    PutOutcome failedAs = PutOutcome::kCannotCreate;
    SystemError failure = TakeAccessOf(copy, replaced, permissions, acl);
    if (!failure) {
        failedAs = PutOutcome::kCannotWrite;
        failure = WriteAll(copy.file, bytes, count);
    }
    // The close is checked too: some file systems report a failed write only there.
    if (close(copy.file) != 0 && !failure) failure = LastSystemError();
    // Taken before signals are held: a run that waits for its turn can still be interrupted.
    if (!failure) TakeTurn();
    // From the swap to the removal of what it pushed out, in one step.
    SignalsHeld held;
    PutResult result =
        failure ? PutResult::Failed(failedAs, failure) : MoveIntoPlace(name, standing, copy);
    if (copy.named) RemoveTemporary(copy, result);
    // Another run of the same image may have put the very bytes there meanwhile.
    if (result.reason == PutReason::kChangedMeanwhile && HoldsExactlyAt(name, bytes, count)) {
        result.outcome = PutOutcome::kUnchanged;
        result.reason = PutReason::kSystem;
    }
    return result;
}

bool LinuxOutputFolder::MayWrite(const std::string& name, const struct stat& existing) const {
    // The owner's write bit decides for the owner (an ACL holds the same bit for the
    // owner); a file system or an attribute that refuses the move says so when it comes.
    if (existing.st_uid == user && (existing.st_mode & S_IWUSR) != 0) return true;
    return faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0;
}

bool LinuxOutputFolder::HoldsExactlyAt(const std::string& name, const std::uint8_t* bytes,
                                       std::size_t count) const {
    const int file = OpenToInspect(folder, name);
    if (file < 0) return false;
    struct stat status {};
    const bool same = fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                      static_cast<std::uint64_t>(status.st_size) == count &&
                      HoldsExactly(file, bytes, count);
    close(file);
    return same;
}

SystemError LinuxOutputFolder::MakeCopy(Copy& copy, mode_t permissions) {
    // The process and a number: longer than the 13 characters of any name a disk can give,
    // so never one of them. Only one file is written at a time, so every file takes the
    // first free name in turn: the folder finds a name it has just seen faster than a new one.
    SignalsHeld held;
    for (unsigned attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        char text[64];
        std::snprintf(text, sizeof text, ".TEVIGRAB-%ld-%u.tmp", static_cast<long>(processId),
                      attempt);
        copy.file = openat(folder, text, kCreateFlags, permissions);
        if (copy.file >= 0) {
            // Which file it is, and its owner, group and permission bits: the umask, or the
            // folder's default ACL, narrows what creation gives.
            if (fstat(copy.file, &copy.status) == 0) copy.identity = IdentityOf(copy.status);
            temporary = text;
            copy.named = true;
            unfinished_file::Record(Slot::kTemporary, text, copy.identity);
            return {};
        }
        if (errno != EEXIST) return LastSystemError();
    }
    return {EEXIST};
}

SystemError LinuxOutputFolder::TakeAccessOf(const Copy& copy, const struct stat* replaced,
                                            mode_t permissions, const AccessAcl& acl) const {
    // Only root may give a file away; any user may give it a group of the user's own.
    const uid_t owner = user == 0 && replaced != nullptr ? replaced->st_uid : copy.status.st_uid;
    const gid_t group = replaced != nullptr ? replaced->st_gid : copy.status.st_gid;
    // Refused for a group the user is not in, or one that this user namespace cannot name:
    // the file keeps the user's, as a copy the user makes would.
    if ((owner != copy.status.st_uid || group != copy.status.st_gid) &&
        fchown(copy.file, owner, group) != 0 && errno != EPERM && errno != EINVAL) {
        return LastSystemError();
    }
    // The folder's default ACL gives every new file an ACL: a replacement of a file that
    // had none must grant no one more than that file did.
    if (givesDefaultAcl && replaced != nullptr && acl.bytes.empty() &&
        fremovexattr(copy.file, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return LastSystemError();
    }
    if ((copy.status.st_mode & 07777) != permissions && fchmod(copy.file, permissions) != 0) {
        return LastSystemError();
    }
    // After the permission bits, which would set its mask.
    if (!acl.bytes.empty() &&
        fsetxattr(copy.file, kAccessAcl, acl.bytes.data(), acl.bytes.size(), 0) != 0) {
        return LastSystemError();
    }
    return {};
}

PutResult LinuxOutputFolder::MoveIntoPlace(const std::string& name, const struct stat& standing,
                                           Copy& copy) {
    if (canExchange) {
        // Swapping the two names leaves a whole file under name at every moment, and on
        // ext4 does not wait for the old file's pages as replacing it by rename does.
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
            return AfterExchange(name, standing, copy);
        }
        if (IsRefused(errno)) {
            return PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOENT) {
            return PutResult::Failed(PutOutcome::kCannotWrite, LastSystemError());
        }
        if (errno != ENOENT) canExchange = false;
    }
    // A rename cannot be taken back: both names are checked just before.
    SystemError error;
    if (!NameHolds(temporary.c_str(), copy.identity, error)) {
        return error ? PutResult::Failed(PutOutcome::kCannotWrite, error)
                     : PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    }
    struct stat named {};
    const bool gone = fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0;
    if (gone ? errno != ENOENT : !IdentityOf(named).IsSameFile(IdentityOf(standing))) {
        return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    }
    // Where the name has gone meanwhile, nothing another program puts there is replaced;
    // a file system that cannot promise so takes the rename as it comes.
    int moved = -1;
    if (gone) moved = renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
    if (!gone || (moved != 0 && errno == EINVAL)) {
        moved = renameat(folder, temporary.c_str(), folder, name.c_str());
    }
    if (moved != 0) {
        if (errno == EEXIST) {
            return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
        }
        return PutResult::Failed(
            IsRefused(errno) ? PutOutcome::kCannotCreate : PutOutcome::kCannotWrite,
            LastSystemError());
    }
    copy.named = false;
    unfinished_file::Forget(Slot::kTemporary);
    return PutResult::Written();
}

PutResult LinuxOutputFolder::AfterExchange(const std::string& name, const struct stat& standing,
                                           Copy& copy) {
    // The temporary name now holds what name held: not the copy, so not the program's to
    // remove unless it is what stood at name when it was looked at.
    copy.named = false;
    unfinished_file::Forget(Slot::kTemporary);
    PutResult result = PutResult::Written();
    SystemError error;
    if (!NameHolds(name.c_str(), copy.identity, error)) {
        if (error) {
            LeaveTemporary(result, error);
            return result;
        }
        // Another program moved the copy away and put a file of its own under the
        // temporary name: that one gets its name back, and name what it held.
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0) {
            LeaveTemporary(result, LastSystemError());
        }
        result.outcome = PutOutcome::kCannotWrite;
        result.reason = PutReason::kChangedMeanwhile;
        return result;
    }
    struct stat pushed {};
    if (fstatat(folder, temporary.c_str(), &pushed, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone already: another removed it.
        if (errno != ENOENT) LeaveTemporary(result, LastSystemError());
        return result;
    }
    if (!IdentityOf(pushed).IsSameFile(IdentityOf(standing))) {
        // Another program put a file under the name since it was looked at: it keeps it,
        // and the copy goes.
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0) {
            LeaveTemporary(result, LastSystemError());
            return result;
        }
        copy.named = true;
        unfinished_file::Record(Slot::kTemporary, temporary.c_str(), copy.identity);
        result.outcome = PutOutcome::kCannotWrite;
        result.reason = PutReason::kChangedMeanwhile;
        return result;
    }
    if (unlinkat(folder, temporary.c_str(), 0) != 0) LeaveTemporary(result, LastSystemError());
    return result;
}

bool LinuxOutputFolder::NameHolds(const char* name, const FileIdentity& file,
                                  SystemError& error) const {
    struct stat named {};
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno == ENOENT ? SystemError{} : LastSystemError();
        return false;
    }
    return IdentityOf(named).IsSameFile(file);
}

SystemError LinuxOutputFolder::RemoveIfHolds(const char* name, const FileIdentity& file) const {
    SystemError error;
    if (!NameHolds(name, file, error)) return error;
    return unlinkat(folder, name, 0) == 0 ? SystemError{} : LastSystemError();
}

void LinuxOutputFolder::RemoveTemporary(const Copy& copy, PutResult& result) {
    // Only while it is the copy: another program may have moved it away and put a file of
    // its own in its place.
    if (SystemError error = RemoveIfHolds(temporary.c_str(), copy.identity)) {
        LeaveTemporary(result, error);
    }
    unfinished_file::Forget(Slot::kTemporary);
}

void LinuxOutputFolder::TakeTurn() {
    // Held for the rest of the volume rather than for each file: two calls fewer for every
    // file replaced.
    while (!turnTaken && lockableFolder >= 0) {
        if (flock(lockableFolder, LOCK_EX) == 0) {
            turnTaken = true;
        } else if (errno != EINTR) {
            close(lockableFolder);
            lockableFolder = -1;
        }
    }
}

void LinuxOutputFolder::LeaveTemporary(PutResult& result, SystemError error) const {
    result.leftTemporary = temporary;
    result.leftTemporaryError = error;
}

// Makes the folder at path and every folder on its way that is missing, as mkdir -p makes
// them: with the user's umask.
SystemError MakeFolders(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        if (mkdir(path.substr(0, at).c_str(), 0777) != 0 && errno != EEXIST)
            return LastSystemError();
    }
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return LastSystemError();
    return {};
}

}  // namespace

OpenedFolder OutputFolder::Open(const std::string& path, bool make) {
    // A path alone, which the calls relative to it take: it needs no permission to read
    // the folder, as writing there does not.
    const char* const opened = path.empty() ? "." : path.c_str();
    int folder = open(opened, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT && make) {
        if (SystemError error = MakeFolders(path)) return {nullptr, error, true};
        folder = open(opened, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (folder < 0) return {nullptr, LastSystemError(), false};
    // A lock needs a folder opened for reading, which a user who may only write there
    // cannot have: such a run swaps files without taking turns.
    const int lockable = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return {std::make_unique<LinuxOutputFolder>(folder, lockable), {}, false};
}

std::string OutputFolder::PathInside(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::size_t OutputFolder::NameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}
