// The output folder on POSIX systems: one descriptor for the folder and every call relative
// to it, so that no name is joined into a path and no link on the way is followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_identity_posix.h"
#include "output_folder.h"
#include "unfinished_file_posix.h"

namespace {

// New files only, never through a link; no program the extractor might start inherits them.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Rewriting the spare and reading a file in the way: never through a link; not blocking,
// so that a pipe put there meanwhile, or another's lease, cannot stall the run. The spare
// is never truncated at its open: ext4 flushes a file cut to nothing at its close.
constexpr int kSpareFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr int kInspectFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;  // less the user's umask, as every tool makes files
constexpr std::size_t kCompareChunk = 64 * 1024;
// Where a file's POSIX ACL is kept, and room for one of up to 30 entries.
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr std::size_t kAclRoom = 4 + 30 * 8;

using unfinished_file::SignalsHeld;
using unfinished_file::Slot;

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

class PosixOutputFolder final : public OutputFolder {
  public:
    explicit PosixOutputFolder(int descriptor)
        : folder(descriptor), processId(getpid()), user(geteuid()) {
        creationMask = umask(0);
        umask(creationMask);
        unfinished_file::Install(folder);
        // Sent when another opens the spare while its lease is tested; nothing waits for
        // it, and by default it would end the run.
        std::signal(SIGIO, SIG_IGN);
    }
    ~PosixOutputFolder() override {
        DiscardSpare();
        close(folder);
    }
    PosixOutputFolder(const PosixOutputFolder&) = delete;
    PosixOutputFolder& operator=(const PosixOutputFolder&) = delete;

    // Names are bytes here, so that a name decoded from Shift_JIS is a UTF-8 file name.
    PutResult Put(const std::string& name, NameEncoding encoding, const std::uint8_t* bytes,
                  std::size_t count) override;

  private:
    // A file open under the temporary name, to take the bytes of a replacement.
    struct Temporary {
        int file = -1;            // -1 when there is none
        struct stat status = {};  // its status when taken
    };

    // Puts the bytes in place of existing, the regular file at name: leaves it alone when
    // it holds them already or when the user may not write it.
    PutResult PutOverFile(const std::string& name, const struct stat& existing,
                          const std::uint8_t* bytes, std::size_t count);
    // Writes the bytes to a file beside name and moves it into name's place; standing is
    // what stood at name when it was looked at (null for nothing), acl its ACL.
    PutResult Replace(const std::string& name, const struct stat* standing, const AccessAcl& acl,
                      const std::uint8_t* bytes, std::size_t count);
    // True when the user may write the file existing at name.
    bool MayWrite(const std::string& name, const struct stat& existing) const;
    // The spare, opened, when it may take the bytes that replace the file replaced; else
    // none.
    Temporary TakeSpare(const struct stat& replaced);
    // True when the spare, open as file with status, may stand for the file replaced: its
    // only link, its owner and group, no attributes.
    bool SpareFits(int file, const struct stat& status, const struct stat& replaced) const;
    // True when no other process has the spare, open as file, open or mapped.
    bool SpareUnshared(int file);
    // Creates a file under a name of its own, recorded as unfinished; none when none can
    // be made.
    Temporary CreateTemporary(mode_t permissions);
    // Gives the temporary file what the users of the file replaced (if any) rely on: its
    // owner (when root may) and group, its permission bits and its ACL. False when that
    // fails for another reason than the user's right to give an owner or a group.
    bool TakeAccessOf(const Temporary& written, const struct stat* replaced, mode_t permissions,
                      const AccessAcl& acl) const;
    // Puts the whole temporary file in name's place; standing as for Replace.
    PutResult MoveIntoPlace(const std::string& name, const struct stat* standing);
    // After the exchange of the temporary name and name: checks that name holds the file
    // written, and removes what the exchange pushed out or keeps it as the spare.
    PutResult AfterExchange(const std::string& name, const struct stat* standing);
    // True when the temporary name holds our file still.
    bool TemporaryIsOurs() const;
    // Removes the spare, if there is one.
    void DiscardSpare();
    // Removes the temporary file, if the name holds it still, and forgets it. Only with
    // signals held.
    void RemoveTemporary();

    int folder;
    pid_t processId;
    uid_t user;  // the effective user, who owns the files made here
    mode_t creationMask = 0;
    std::string temporary;  // the temporary file's name, while there is one
    // The file under the temporary name that is ours: the one written, or the spare. Others
    // may rename files in the folder meanwhile; only this one is written, moved or removed.
    FileIdentity temporaryFile;
    // A replaced file's own inode waits under the temporary name, left there by the
    // exchange: rewritten, it replaces the next file for a create and an unlink less.
    bool spareWaiting = false;
    bool canExchange = true;  // false once the file system has refused to swap two names
    bool canLease = true;     // false once the file system has refused a lease
};

PutResult PosixOutputFolder::Put(const std::string& name, NameEncoding, const std::uint8_t* bytes,
                                 std::size_t count) {
    // A fresh folder is the common case: one call makes the file, and nothing existed to lose.
    int file = -1;
    {
        SignalsHeld held;
        file = openat(folder, name.c_str(), kCreateFlags, kNewFileMode);
        if (file >= 0) unfinished_file::Record(Slot::kNewFile, name.c_str());
    }
    if (file >= 0) {
        const bool whole = WriteAll(file, bytes, count);
        SignalsHeld held;
        // The close is checked too: some file systems report a failed write only there.
        const bool closed = close(file) == 0;
        if (!whole || !closed) unlinkat(folder, name.c_str(), 0);
        unfinished_file::Forget(Slot::kNewFile);
        return whole && closed ? PutResult::kWritten : PutResult::kCannotWrite;
    }
    if (errno != EEXIST) return PutResult::kCannotCreate;

    struct stat existing {};
    if (fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since: nothing to keep.
        return errno == ENOENT ? Replace(name, nullptr, {}, bytes, count)
                               : PutResult::kCannotCreate;
    }
    if (S_ISDIR(existing.st_mode)) return PutResult::kCannotCreate;
    if (!S_ISREG(existing.st_mode)) {
        // A link, a pipe or a device is replaced, never opened or written through.
        return Replace(name, &existing, {}, bytes, count);
    }
    if (IdentityOf(existing).IsSameFile(protectedFile)) return PutResult::kCannotCreate;
    return PutOverFile(name, existing, bytes, count);
}

PutResult PosixOutputFolder::PutOverFile(const std::string& name, const struct stat& existing,
                                         const std::uint8_t* bytes, std::size_t count) {
    // Opened once, for the comparison and the ACL both.
    const int file = openat(folder, name.c_str(), kInspectFlags);
    const bool same = file >= 0 && static_cast<std::uint64_t>(existing.st_size) == count &&
                      HoldsExactly(file, bytes, count);
    // Only a file that is to change must be one the user may write: one the user may not
    // was protected on purpose.
    const bool writable = same || MayWrite(name, existing);
    const AccessAcl acl = same || !writable ? AccessAcl{} : ReadAccessAcl(file, folder, name);
    if (file >= 0) close(file);
    if (same) return PutResult::kUnchanged;
    // Without its ACL the replacement would shut out the users it names and give the
    // file's group what the ACL's mask allows: the file is better left as it is.
    if (!writable || !acl.known) return PutResult::kCannotCreate;
    return Replace(name, &existing, acl, bytes, count);
}

PutResult PosixOutputFolder::Replace(const std::string& name, const struct stat* standing,
                                     const AccessAcl& acl, const std::uint8_t* bytes,
                                     std::size_t count) {
    const struct stat* replaced =
        standing != nullptr && S_ISREG(standing->st_mode) ? standing : nullptr;
    // Kept, as editors that save by renaming keep them: a private file stays private.
    const mode_t permissions =
        replaced != nullptr ? replaced->st_mode & 0777 : kNewFileMode & ~creationMask;
    // A file with an ACL takes a fresh temporary file: the spare carries no attributes.
    Temporary written =
        replaced != nullptr && acl.bytes.empty() ? TakeSpare(*replaced) : Temporary{};
    if (written.file < 0) {
        DiscardSpare();
        written = CreateTemporary(permissions);
        if (written.file < 0) return PutResult::kCannotCreate;
    }
    if (!TakeAccessOf(written, replaced, permissions, acl)) {
        SignalsHeld held;
        close(written.file);
        RemoveTemporary();
        return PutResult::kCannotCreate;
    }
    const auto length = static_cast<off_t>(count);
    const bool whole = WriteAll(written.file, bytes, count) &&
                       // A rewritten spare loses what lay past the new bytes.
                       (written.status.st_size <= length || ftruncate(written.file, length) == 0);
    SignalsHeld held;
    const bool closed = close(written.file) == 0;
    const PutResult placed =
        whole && closed ? MoveIntoPlace(name, standing) : PutResult::kCannotWrite;
    if (placed != PutResult::kWritten) RemoveTemporary();
    return placed;
}

bool PosixOutputFolder::MayWrite(const std::string& name, const struct stat& existing) const {
    // The owner's write bit decides for the owner (an ACL holds the same bit for the
    // owner); a file system or an attribute that refuses the move says so when it comes.
    if (existing.st_uid == user && (existing.st_mode & S_IWUSR) != 0) return true;
    return faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0;
}

PosixOutputFolder::Temporary PosixOutputFolder::TakeSpare(const struct stat& replaced) {
    if (!spareWaiting) return {};
    // Opened by its name only now, and then it must be the file the exchange pushed out:
    // another may have moved it away (it is no longer ours to write) and put a file of its
    // own under the name, which is left as it is. The descriptor's own status also shows
    // a link the file has gained meanwhile.
    Temporary taken{openat(folder, temporary.c_str(), kSpareFlags)};
    if (taken.file < 0) return {};
    if (fstat(taken.file, &taken.status) != 0 ||
        !IdentityOf(taken.status).IsSameFile(temporaryFile)) {
        SignalsHeld held;
        close(taken.file);
        spareWaiting = false;
        unfinished_file::Forget(Slot::kTemporary);
        return {};
    }
    if (!SpareFits(taken.file, taken.status, replaced) || !SpareUnshared(taken.file)) {
        close(taken.file);
        return {};
    }
    spareWaiting = false;
    return taken;
}

bool PosixOutputFolder::SpareFits(int file, const struct stat& status,
                                  const struct stat& replaced) const {
    // Another link would show the new bytes under a name of someone else's.
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1) return false;
    // A fresh file would be the user's; the replaced file's owner and group stay its own.
    if (status.st_uid != user || status.st_uid != replaced.st_uid ||
        status.st_gid != replaced.st_gid) {
        return false;
    }
    // The image is never written, whatever moved it under the temporary name.
    if (IdentityOf(status).IsSameFile(protectedFile)) return false;
    // An ACL, a security label or a user's attribute belongs to the old bytes, not the new.
    return flistxattr(file, nullptr, 0) == 0;
}

bool PosixOutputFolder::SpareUnshared(int file) {
    // A write lease is granted only while no other process has the file open or mapped (an
    // emulator may hold a file mapped): no one else sees its bytes change.
    if (fcntl(file, F_SETLEASE, F_WRLCK) != 0) {
        // A file system without leases never grants one: spares are kept no longer.
        if (errno == EINVAL) canLease = false;
        return false;
    }
    // Given back at once: held, it would keep another who opens the file waiting.
    fcntl(file, F_SETLEASE, F_UNLCK);
    return true;
}

PosixOutputFolder::Temporary PosixOutputFolder::CreateTemporary(mode_t permissions) {
    // Longer than the 13 characters of any name a disk can give, so never one of them. Only
    // one file is written at a time, so every file takes the same name in turn: the folder
    // finds a name it has just seen faster than a new one.
    constexpr unsigned kAttempts = 100;
    SignalsHeld held;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        char text[64];
        std::snprintf(text, sizeof text, ".TEVIGRAB-%ld-%u.tmp", static_cast<long>(processId),
                      attempt);
        Temporary created{openat(folder, text, kCreateFlags, permissions)};
        if (created.file >= 0) {
            temporary = text;
            unfinished_file::Record(Slot::kTemporary, text);
            // Which file it is, and its owner, group and permission bits: the umask, or the
            // folder's default ACL, narrows what creation gives.
            if (fstat(created.file, &created.status) != 0) {
                close(created.file);
                unlinkat(folder, text, 0);
                unfinished_file::Forget(Slot::kTemporary);
                return {};
            }
            temporaryFile = IdentityOf(created.status);
            return created;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

bool PosixOutputFolder::TakeAccessOf(const Temporary& written, const struct stat* replaced,
                                     mode_t permissions, const AccessAcl& acl) const {
    // Only root may give a file away; any user may give it a group of the user's own.
    const uid_t owner = user == 0 && replaced != nullptr ? replaced->st_uid : written.status.st_uid;
    const gid_t group = replaced != nullptr ? replaced->st_gid : written.status.st_gid;
    // Refused for a group the user is not in, or one that this user namespace cannot name:
    // the file keeps the user's, as a copy the user makes would.
    if ((owner != written.status.st_uid || group != written.status.st_gid) &&
        fchown(written.file, owner, group) != 0 && errno != EPERM && errno != EINVAL) {
        return false;
    }
    if ((written.status.st_mode & 07777) != permissions && fchmod(written.file, permissions) != 0) {
        return false;
    }
    // After the permission bits, which would set its mask.
    return acl.bytes.empty() ||
           fsetxattr(written.file, kAccessAcl, acl.bytes.data(), acl.bytes.size(), 0) == 0;
}

PutResult PosixOutputFolder::MoveIntoPlace(const std::string& name, const struct stat* standing) {
    if (canExchange) {
        // Swapping the two names leaves a whole file under name at every moment, and on
        // ext4 does not wait for the old file's pages as replacing it by rename does.
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
            return AfterExchange(name, standing);
        }
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) canExchange = false;
        if (IsRefused(errno)) return PutResult::kCannotCreate;
    }
    // A rename cannot be taken back: the file is checked just before.
    if (!TemporaryIsOurs()) return PutResult::kCannotWrite;
    if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        return IsRefused(errno) ? PutResult::kCannotCreate : PutResult::kCannotWrite;
    }
    unfinished_file::Forget(Slot::kTemporary);
    return PutResult::kWritten;
}

PutResult PosixOutputFolder::AfterExchange(const std::string& name, const struct stat* standing) {
    // Another may have moved the file written away and put one of its own under the
    // temporary name meanwhile: that one took name, and gets its own name back.
    struct stat placed {};
    if (fstatat(folder, name.c_str(), &placed, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IdentityOf(placed).IsSameFile(temporaryFile)) {
        renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE);
        return PutResult::kCannotWrite;
    }
    struct stat pushed {};
    if (fstatat(folder, temporary.c_str(), &pushed, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(pushed.st_mode)) {
            // A folder took the name meanwhile: it gets its name back.
            renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE);
            return PutResult::kCannotCreate;
        }
        if (standing != nullptr && IdentityOf(pushed).IsSameFile(IdentityOf(*standing))) {
            temporaryFile = IdentityOf(pushed);
            // Kept as the spare, recorded still: a signal removes it, as the end of the run
            // does. A link, a pipe or a device pushed out is never opened, only removed.
            spareWaiting = S_ISREG(pushed.st_mode) && canLease;
            if (spareWaiting) return PutResult::kWritten;
            unlinkat(folder, temporary.c_str(), 0);
        }
        // Else another put it under name since it was looked at: it is left as it is.
    }
    unfinished_file::Forget(Slot::kTemporary);
    return PutResult::kWritten;
}

bool PosixOutputFolder::TemporaryIsOurs() const {
    struct stat named {};
    return fstatat(folder, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           IdentityOf(named).IsSameFile(temporaryFile);
}

void PosixOutputFolder::DiscardSpare() {
    if (!spareWaiting) return;
    spareWaiting = false;
    SignalsHeld held;
    RemoveTemporary();
}

void PosixOutputFolder::RemoveTemporary() {
    // Only while it is ours: another may have moved it away and put a file in its place.
    if (TemporaryIsOurs()) unlinkat(folder, temporary.c_str(), 0);
    unfinished_file::Forget(Slot::kTemporary);
}

}  // namespace

OpenedFolder OutputFolder::Open(const std::string& path) {
    // A path alone, which the calls relative to it take: it needs no permission to read
    // the folder, as writing there does not.
    const int folder = open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return {nullptr, errno == ENOENT || errno == ENOTDIR};
    return {std::make_unique<PosixOutputFolder>(folder)};
}
