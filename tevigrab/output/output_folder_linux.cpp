// The output folder on Linux: one descriptor for the folder and every call relative to it,
// so that no name is joined into a path and no link on the way is followed. A replacement
// is written under a temporary name and swapped into place (RENAME_EXCHANGE) with the
// access of the file it replaces (file_access_linux.h); runs of one user into the same folder
// take turns (folder_turn_linux.h), so that each sees what the other left. The folder is
// reached as folder_opening_linux.h reaches it.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/file_identity_posix.h"
#include "common/write_all_posix.h"
#include "tevigrab/output/file_access_linux.h"
#include "tevigrab/output/folder_entry_linux.h"
#include "tevigrab/output/folder_opening_linux.h"
#include "tevigrab/output/folder_turn_linux.h"
#include "tevigrab/output/output_folder.h"
#include "tevigrab/output/signals_and_waits_posix.h"
#include "tevigrab/output/stored_spelling.h"
#include "tevigrab/output/taken_name.h"
#include "tevigrab/output/temporary_name.h"

using common::FileIdentity;
using common::IdentityOf;
using common::LastSystemError;
using common::SystemError;

namespace tevigrab::output {

namespace {

// New files only, never through a link; no program TEVIGRAB might start inherits them.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// Reading a file in the way: never through a link; not blocking, so that a pipe put there
// meanwhile cannot stall the run.
constexpr int kInspectFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;  // less the user's umask, as every tool makes files
constexpr std::size_t kCompareChunk = 64 * 1024;
// Temporary names tried before giving up: a name of this run's left behind takes one.
constexpr unsigned kTemporaryAttempts = 100;

using signals_and_waits::PutUnderWay;
using signals_and_waits::Slot;
using signals_and_waits::Step;
using signals_and_waits::StepKind;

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

// True when a move failed because the user may not move the file at the name (a sticky
// folder keeps another's file in place, an attribute makes it immutable): that file was
// protected, not a write that failed.
bool IsRefused(int error) { return error == EPERM || error == EACCES; }

// True unless the folder open as folder is on a local file system whose close never
// reports a failed write: network and FUSE file systems may report one only there, when
// the file has no descriptor left to tell which it is.
bool CloseMayFail(int folder) {
    struct statfs system {};
    if (fstatfs(folder, &system) != 0) return true;
    switch (static_cast<unsigned long>(system.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case RAMFS_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:  // over a local file system, as containers have it
            return false;
        default:
            return true;
    }
}

// Opens the file name in folder for the comparison. Reading it leaves its access time as
// it was where the user may ask so (its owner): a file just written would otherwise get
// its inode rewritten by the read.
int OpenToInspect(int folder, const std::string& name) {
    const int file = openat(folder, name.c_str(), kInspectFlags | O_NOATIME);
    if (file >= 0 || errno != EPERM) return file;
    return openat(folder, name.c_str(), kInspectFlags);
}

// What the folder can tell of the entry that stands at a name, whose status is existing,
// and which file it is as the spelling the folder holds reaches it, held.
class StandingEntry final : public TakenNameFacts {
  public:
    StandingEntry(int in, const std::string& entryName, const struct stat& status,
                  const FileIdentity& held, const FileIdentity& theImage,
                  const common::FileIdentities& runImages, uid_t effectiveUser,
                  const std::uint8_t* newBytes, std::size_t newCount)
        : folder(in),
          name(entryName),
          existing(status),
          identity(held),
          image(theImage),
          images(runImages),
          user(effectiveUser),
          bytes(newBytes),
          count(newCount) {}
    ~StandingEntry() override {
        if (file >= 0) close(file);
    }
    StandingEntry(const StandingEntry&) = delete;
    StandingEntry& operator=(const StandingEntry&) = delete;

    TakenBy What() override {
        if (S_ISDIR(existing.st_mode)) return TakenBy::kFolder;
        return S_ISREG(existing.st_mode) ? TakenBy::kFile : TakenBy::kOther;
    }
    bool IsTheImage() override { return identity.IsSameFile(image); }
    bool IsAnImageOfTheRun() override { return images.Holds(identity); }
    bool HoldsTheBytes() override {
        return static_cast<std::uint64_t>(existing.st_size) == count && Inspected() >= 0 &&
               HoldsExactly(file, bytes, count);
    }
    std::string LongNameIfShort() override { return {}; }  // names have no second form here
    bool MayWrite() override {
        // The owner's write bit decides for the owner (an ACL holds the same bit for the
        // owner); a file system or an attribute that refuses the move says so when it comes.
        if (existing.st_uid == user && (existing.st_mode & S_IWUSR) != 0) return true;
        return faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0;
    }
    bool ProtectionKnown() override {
        acl = ReadAccessAcl(Inspected(), folder, name);
        return acl.known;
    }

    // The file's ACL, once ProtectionKnown has read it; none before.
    const AccessAcl& Acl() const { return acl; }

  private:
    // The file open for reading, once for the comparison and the ACL both; -1 when it
    // cannot be.
    int Inspected() {
        if (!inspected) file = OpenToInspect(folder, name);
        inspected = true;
        return file;
    }

    int folder;
    const std::string& name;
    const struct stat& existing;
    const FileIdentity& identity;
    const FileIdentity& image;
    const common::FileIdentities& images;
    uid_t user;
    const std::uint8_t* bytes;
    std::size_t count;
    bool inspected = false;
    int file = -1;
    AccessAcl acl;
};

class LinuxOutputFolder final : public OutputFolder {
  public:
    LinuxOutputFolder(int descriptor, const FileIdentity& folderIdentity, std::string path,
                      std::string where)
        : OutputFolder(folderIdentity, std::move(where)),
          folder(descriptor),
          folderPath(std::move(path)),
          writer(descriptor, folderPath),
          temporaryNames(static_cast<unsigned long>(getpid())),
          user(geteuid()),
          givesDefaultAcl(GivesDefaultAcl(descriptor)),
          closeMayFail(CloseMayFail(descriptor)),
          turn(descriptor, folderPath, user, writer) {}
    ~LinuxOutputFolder() override {
        turn.GiveUp();
        close(folder);
    }
    LinuxOutputFolder(const LinuxOutputFolder&) = delete;
    LinuxOutputFolder& operator=(const LinuxOutputFolder&) = delete;

    // Names are bytes here, so that a name decoded from Shift_JIS is a UTF-8 file name.
    PutResult Put(const std::string& name, tevidos::NameEncoding encoding,
                  const std::uint8_t* bytes, std::size_t count, WhenExisting when) override;
    void TakeTurnNow() override { turn.Take(); }
    PutResult Rewrite(const std::string& name, const ReadFile* old, const std::uint8_t* bytes,
                      std::size_t count, const ReadBackCheck& check) override;

  private:
    // The new bytes of a replacement, in a file of their own under the temporary name
    // until they take the name.
    struct Copy {
        int file = -1;            // open until after the swap, to tell whether it has a name still
        struct stat status = {};  // when it was made
        FileIdentity identity;
        bool named = false;  // the temporary name holds it
    };

    // What a name holds, as far as a replacement is concerned.
    enum class Holds { kCopy, kStanding, kOther, kNothing, kUnknown };

    // Writes the bytes into a new file under name; nothing when the name exists already.
    std::optional<PutResult> PutNew(const std::string& name, const std::uint8_t* bytes,
                                    std::size_t count);
    // Which file name, whose status is existing, is as the spelling the folder holds for
    // it reaches it: the image is known by the spelling that reached it, and where the
    // system numbers nodes by path another spelling gives another identity.
    FileIdentity HeldIdentity(const std::string& name, const struct stat& existing);
    // Takes which file the new file open as file under name is into made, and records it
    // as unfinished; where it cannot be told, removes it at once and says what became of
    // the put. Only within the step that made it.
    std::optional<PutResult> TellMade(const std::string& name, int file, FileIdentity& made);
    // What to do with what stands at name, whose status is existing.
    PutResult PutOverExisting(const std::string& name, const struct stat& existing,
                              const std::uint8_t* bytes, std::size_t count, WhenExisting when);
    // Writes the bytes to a copy and swaps it into name's place; standing is what stood at
    // name when it was looked at, acl the ACL of a file there.
    PutResult Replace(const std::string& name, const struct stat& standing, const AccessAcl& acl,
                      const std::uint8_t* bytes, std::size_t count);
    // True when name holds a file of exactly the count bytes.
    bool HoldsExactlyAt(const std::string& name, const std::uint8_t* bytes,
                        std::size_t count) const;
    // Makes the copy under a temporary name of its own, recorded as unfinished, with the
    // permission bits mode; what became of the put when it could not be made.
    std::optional<PutResult> MakeCopy(Copy& copy, mode_t mode);
    // Flushes the copy, written whole, to the disk, reads it back and asks check once it
    // holds exactly the count bytes; the error of the flush or the read, or kReadBackDiffers.
    std::optional<PutResult> FlushAndCheck(const Copy& copy, const std::uint8_t* bytes,
                                           std::size_t count, const ReadBackCheck& check) const;
    // Puts the copy, under the temporary name, in place of old at name, whose status is
    // standing, once name is seen to hold it still; at a free name when old is null. Only
    // within a step.
    PutResult RewriteInPlace(const std::string& name, const ReadFile* old,
                             const struct stat& standing, Copy& copy);
    // Puts the whole copy, under the temporary name, in name's place. Only within a step.
    PutResult MoveIntoPlace(const std::string& name, const struct stat& standing, Copy& copy);
    // After the exchange of the temporary name and name: makes sure that name holds the
    // copy and that what it pushed out is what stood there, which is then removed; or that
    // whatever another program put under either name meanwhile stays with it.
    PutResult AfterExchange(const std::string& name, const struct stat& standing, Copy& copy);
    // What name holds; error says why it cannot be told, if it cannot.
    Holds At(const char* name, const Copy& copy, const struct stat& standing,
             SystemError& error) const;
    // Removes the temporary name if it holds the copy, noting in result when it must stay.
    // Only within a step.
    void RemoveTemporary(const Copy& copy, PutResult& result);
    // Notes in result that the temporary name must stay, for error.
    void LeaveTemporary(PutResult& result, SystemError error) const;
    // Notes in result what another program left under the temporary name, if anything
    // stands there now and nothing else is noted: not the program's to remove, and yet no
    // temporary name stays unnamed.
    void NameAnothersTemporary(PutResult& result) const;

    int folder;
    std::string folderPath;  // as Open was given it
    signals_and_waits::Writer writer;
    TemporaryNames temporaryNames;
    uid_t user;  // the effective user, who owns the files made here
    bool givesDefaultAcl;
    // A new file's identity is taken as soon as it is made, not only when it must be
    // removed, since its close may fail, after which no descriptor tells which it is.
    bool closeMayFail;
    std::string temporary;        // the temporary file's name, while there is one
    bool canExchange = true;      // false once the file system has refused to swap names
    bool lastNameFree = false;    // the last file put here was made under a free name
    bool tellsCaseApart = false;  // known to: no spelling but the one asked for is looked for
    const ReadFile* rewritten = nullptr;  // during a rewrite's exchange: the file it replaces
    FolderTurn turn;  // taken by the first put or rewrite, given up as the folder closes
};

PutResult LinuxOutputFolder::Put(const std::string& name, tevidos::NameEncoding,
                                 const std::uint8_t* bytes, std::size_t count, WhenExisting when) {
    const PutUnderWay underWay(writer, name);
    // Before the first look: what another run changes meanwhile is seen.
    turn.Take();
    // Where the last name was free, as every name is in a fresh folder, the file is made
    // at once and a name taken costs one failed create. Over the files of an earlier run
    // the name is looked at first: a failed create costs more than the look.
    if (lastNameFree) {
        if (std::optional<PutResult> made = PutNew(name, bytes, count)) return *made;
        lastNameFree = false;
    }
    // Twice at most: a name that comes or goes between the look and the create is looked
    // at again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat existing {};
        if (fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            return PutOverExisting(name, existing, bytes, count, when);
        }
        if (errno != ENOENT) return PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
        if (std::optional<PutResult> made = PutNew(name, bytes, count)) {
            lastNameFree = true;
            return *made;
        }
    }
    return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kChangedMeanwhile);
}

std::optional<PutResult> LinuxOutputFolder::PutNew(const std::string& name,
                                                   const std::uint8_t* bytes, std::size_t count) {
    int file = -1;
    FileIdentity made;
    {
        const Step step(writer);
        file = openat(folder, name.c_str(), kCreateFlags, kNewFileMode);
        if (file < 0) {
            if (errno == EEXIST) return std::nullopt;
            return PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
        }
        // Which file it is is asked of it only when it must be removed, unless its close
        // may fail: one call less for each file, where every file is new.
        if (!closeMayFail) {
            writer.RecordOpen(Slot::kNewFile, name.c_str(), file);
        } else if (std::optional<PutResult> untold = TellMade(name, file, made)) {
            return *untold;
        }
    }
    SystemError failure = common::WriteAll(file, bytes, count);
    const Step step(writer, StepKind::kLanding);
    struct stat status {};
    SystemError untold;
    if (failure && !made.known) {
        if (fstat(file, &status) == 0) {
            made = IdentityOf(status);
        } else {
            untold = LastSystemError();
        }
    }
    // The close is checked too: some file systems report a failed write only there.
    if (close(file) != 0 && !failure) {
        failure = LastSystemError();
        // Not expected here: the file stays, named, rather than go unseen.
        if (!made.known) untold = failure;
    }
    writer.Forget(Slot::kNewFile);
    PutResult result =
        failure ? PutResult::Failed(PutOutcome::kCannotWrite, failure) : PutResult::Written();
    if (untold) {
        result.Leave(LeftFile::kUnfinished, name, untold);
    } else if (failure) {
        // Another program may have put a file of its own under the name meanwhile: only the
        // file made here goes.
        if (SystemError error = RemoveIfHolds(folder, name.c_str(), made)) {
            result.Leave(LeftFile::kUnfinished, name, error);
        }
    } else {
        writer.Landed();
    }
    return result;
}

FileIdentity LinuxOutputFolder::HeldIdentity(const std::string& name, const struct stat& existing) {
    if (tellsCaseApart) return IdentityOf(existing);
    HeldSpellings spellings(folder);
    const std::string stored = StoredSpelling(name, spellings);
    // Found once for the folder: ext4 pays one look.
    tellsCaseApart = spellings.TellsCaseApart();
    struct stat held {};
    if (stored == name || fstatat(folder, stored.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0) {
        return IdentityOf(existing);
    }
    return IdentityOf(held);
}

std::optional<PutResult> LinuxOutputFolder::TellMade(const std::string& name, int file,
                                                     FileIdentity& made) {
    struct stat status {};
    if (fstat(file, &status) != 0) {
        PutResult result = PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
        close(file);
        // Which file it is cannot be told, so no later step could tell it from another
        // program's: it goes at once, empty, in the step that made the name.
        if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
            result.Leave(LeftFile::kUnfinished, name, LastSystemError());
        }
        return result;
    }
    made = IdentityOf(status);
    writer.Record(Slot::kNewFile, name.c_str(), made);
    return std::nullopt;
}

PutResult LinuxOutputFolder::PutOverExisting(const std::string& name, const struct stat& existing,
                                             const std::uint8_t* bytes, std::size_t count,
                                             WhenExisting when) {
    AccessAcl acl;
    {
        const FileIdentity held = HeldIdentity(name, existing);
        StandingEntry entry(folder, name, existing, held, protectedFile, *imagesOfTheRun, user,
                            bytes, count);
        if (std::optional<PutResult> decided = DecideTakenName(entry, when)) return *decided;
        acl = entry.Acl();
    }
    return Replace(name, existing, acl, bytes, count);
}

PutResult LinuxOutputFolder::Replace(const std::string& name, const struct stat& standing,
                                     const AccessAcl& acl, const std::uint8_t* bytes,
                                     std::size_t count) {
    // A link, a pipe or a device is replaced, never opened or written through, by a file
    // made as any new file is.
    const bool overFile = S_ISREG(standing.st_mode);
    Copy copy;
    // Kept, as editors that save by renaming keep them: a private file stays private.
    if (std::optional<PutResult> failed =
            MakeCopy(copy, overFile ? standing.st_mode & 0777 : kNewFileMode)) {
        return *failed;
    }
    PutOutcome failedAs = PutOutcome::kCannotCreate;
    SystemError failure =
        overFile ? TakeAccessOf(copy.file, copy.status, standing, acl, user, givesDefaultAcl)
                 : SystemError{};
    if (!failure) {
        failedAs = PutOutcome::kCannotWrite;
        failure = common::WriteAll(copy.file, bytes, count);
    }
    // The close is checked too: some file systems report a failed write only there. Another
    // descriptor keeps the copy open, to tell after the swap whether it still has a name.
    const int kept = fcntl(copy.file, F_DUPFD_CLOEXEC, 0);
    if (close(copy.file) != 0 && !failure) failure = LastSystemError();
    copy.file = kept;
    PutResult result = failure ? PutResult::Failed(failedAs, failure) : PutResult::Written();
    {
        // From the swap to the removal of what it pushed out, in one step.
        const Step step(writer, StepKind::kLanding);
        if (!failure) result = MoveIntoPlace(name, standing, copy);
        if (copy.named) RemoveTemporary(copy, result);
    }
    if (copy.file >= 0) close(copy.file);
    // Another run of the same image may have put the very bytes there meanwhile.
    if (result.reason == PutReason::kChangedMeanwhile && HoldsExactlyAt(name, bytes, count)) {
        result.outcome = PutOutcome::kUnchanged;
        result.reason = PutReason::kSystem;
    }
    return result;
}

PutResult LinuxOutputFolder::Rewrite(const std::string& name, const ReadFile* old,
                                     const std::uint8_t* bytes, std::size_t count,
                                     const ReadBackCheck& check) {
    const PutUnderWay underWay(writer, name);
    turn.Take();
    struct stat standing {};
    AccessAcl acl;
    if (old != nullptr) {
        if (fstatat(folder, name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(standing.st_mode) || !IdentityOf(standing).IsSameFile(old->identity)) {
            return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
        }
        const int file = OpenToInspect(folder, name);
        acl = ReadAccessAcl(file, folder, name);
        if (file >= 0) close(file);
        if (!acl.known)
            return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kAclUnreadable);
    }
    Copy copy;
    if (std::optional<PutResult> failed =
            MakeCopy(copy, old != nullptr ? standing.st_mode & 0777 : kNewFileMode)) {
        return *failed;
    }
    PutOutcome failedAs = PutOutcome::kCannotCreate;
    SystemError failure =
        old != nullptr ? TakeAccessOf(copy.file, copy.status, standing, acl, user, givesDefaultAcl)
                       : SystemError{};
    if (!failure) {
        failedAs = PutOutcome::kCannotWrite;
        failure = common::WriteAll(copy.file, bytes, count);
    }
    std::optional<PutResult> result;
    if (failure) result = PutResult::Failed(failedAs, failure);
    if (!result) result = FlushAndCheck(copy, bytes, count, check);
    const int kept = fcntl(copy.file, F_DUPFD_CLOEXEC, 0);
    if (close(copy.file) != 0 && !result) result = PutResult::Failed(failedAs, LastSystemError());
    copy.file = kept;
    {
        // From the last look at name to the removal of what the swap pushed out, in one step.
        const Step step(writer);
        if (!result) result = RewriteInPlace(name, old, standing, copy);
        if (copy.named) RemoveTemporary(copy, *result);
    }
    if (copy.file >= 0) close(copy.file);
    if (result->outcome == PutOutcome::kWritten) {
        // The new name, and the old file's removal, reach the disk too.
        const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listed >= 0) {
            fsync(listed);
            close(listed);
        }
    }
    return *result;
}

std::optional<PutResult> LinuxOutputFolder::FlushAndCheck(const Copy& copy,
                                                          const std::uint8_t* bytes,
                                                          std::size_t count,
                                                          const ReadBackCheck& check) const {
    if (fsync(copy.file) != 0)
        return PutResult::Failed(PutOutcome::kCannotWrite, LastSystemError());
    // The copy was made for writing only: it is read back through a descriptor of its own,
    // of the very file, a part at a time against the bytes written, and one byte past them.
    const int file = openat(folder, temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return PutResult::Failed(PutOutcome::kCannotWrite, LastSystemError());
    struct stat status {};
    const bool same = fstat(file, &status) == 0 && IdentityOf(status).IsSameFile(copy.identity);
    bool holds = same;
    std::size_t done = 0;
    std::uint8_t chunk[kCompareChunk];
    while (holds) {
        const std::size_t asked = std::min(sizeof chunk, count + 1 - done);
        const ssize_t got = pread(file, chunk, asked, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const SystemError error = LastSystemError();
            close(file);
            return PutResult::Failed(PutOutcome::kCannotWrite, error);
        }
        if (got == 0) break;
        const auto delivered = static_cast<std::size_t>(got);
        holds = done + delivered <= count && std::memcmp(chunk, bytes + done, delivered) == 0;
        done += delivered;
    }
    close(file);
    if (!same) return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    if (!holds || done != count || !check()) {
        return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kReadBackDiffers);
    }
    return std::nullopt;
}

PutResult LinuxOutputFolder::RewriteInPlace(const std::string& name, const ReadFile* old,
                                            const struct stat& standing, Copy& copy) {
    if (old == nullptr) {
        // A free name stays free for another program's file: it is never replaced.
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) {
                return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kChangedMeanwhile);
            }
            return PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
        }
        copy.named = false;
        writer.Forget(Slot::kTemporary);
        writer.Landed();
        return PutResult::Written();
    }
    // Another program may have written the file in place since it was read: where the
    // names are exchanged, the file pushed out is compared after the exchange (see
    // AfterExchange), which leaves no moment between the comparison and the exchange; a
    // rename compares it just before (see MoveIntoPlace).
    struct stat now {};
    if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !IdentityOf(now).IsSameFile(old->identity)) {
        return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    }
    rewritten = old;
    const PutResult result = MoveIntoPlace(name, standing, copy);
    rewritten = nullptr;
    return result;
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

std::optional<PutResult> LinuxOutputFolder::MakeCopy(Copy& copy, mode_t mode) {
    const Step step(writer);
    for (unsigned attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        const std::string name = temporaryNames.Name(attempt);
        copy.file = openat(folder, name.c_str(), kCreateFlags, mode);
        if (copy.file < 0) {
            if (errno == EEXIST) continue;
            return PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
        }
        // Which file it is, and its owner, group and permission bits: the umask, or the
        // folder's default ACL, narrows what creation gives.
        if (fstat(copy.file, &copy.status) != 0) {
            PutResult result = PutResult::Failed(PutOutcome::kCannotCreate, LastSystemError());
            close(copy.file);
            copy.file = -1;
            // A file no later step could tell from another's goes at once, under the name
            // just made for it, which no one else knows.
            if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
                result.Leave(LeftFile::kTemporary, name, LastSystemError());
            }
            return result;
        }
        copy.identity = IdentityOf(copy.status);
        temporary = name;
        copy.named = true;
        writer.Record(Slot::kTemporary, name.c_str(), copy.identity);
        return std::nullopt;
    }
    return PutResult::Failed(PutOutcome::kCannotCreate, {EEXIST});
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
    if (!NameHolds(folder, temporary.c_str(), copy.identity, error)) {
        return error ? PutResult::Failed(PutOutcome::kCannotWrite, error)
                     : PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    }
    struct stat named {};
    const bool gone = fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0;
    if (gone ? errno != ENOENT : !IdentityOf(named).IsSameFile(IdentityOf(standing))) {
        return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    }
    // A rewrite replaces only the very bytes it read.
    if (rewritten != nullptr && !HoldsExactlyAt(name, rewritten->bytes, rewritten->count)) {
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
    writer.Forget(Slot::kTemporary);
    writer.Landed();
    return PutResult::Written();
}

PutResult LinuxOutputFolder::AfterExchange(const std::string& name, const struct stat& standing,
                                           Copy& copy) {
    // The temporary name now holds what name held: not the copy, so not the program's to
    // remove unless it is what stood at name when it was looked at.
    copy.named = false;
    writer.Forget(Slot::kTemporary);
    PutResult result = PutResult::Written();
    SystemError error;
    const Holds atName = At(name.c_str(), copy, standing, error);
    if (atName == Holds::kUnknown) {
        LeaveTemporary(result, error);
        return result;
    }
    const Holds atTemporary = At(temporary.c_str(), copy, standing, error);
    if (atName == Holds::kCopy) {
        switch (atTemporary) {
            case Holds::kStanding:
                // A rewrite replaces only the very bytes it read: a file another program
                // wrote in place meanwhile gets its name back.
                if (rewritten != nullptr &&
                    !HoldsExactlyAt(temporary, rewritten->bytes, rewritten->count)) {
                    break;
                }
                if (unlinkat(folder, temporary.c_str(), 0) != 0) {
                    LeaveTemporary(result, LastSystemError());
                }
                writer.Landed();
                return result;
            case Holds::kNothing:  // moved or removed by another already
                writer.Landed();
                NameAnothersTemporary(result);
                return result;
            case Holds::kUnknown:
                LeaveTemporary(result, error);
                writer.Landed();
                return result;
            case Holds::kCopy:
            case Holds::kOther:
                break;
        }
        // Another program put a file under the name since it was looked at: it keeps it,
        // and the copy goes.
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0) {
            LeaveTemporary(result, LastSystemError());
            writer.Landed();
            return result;
        }
        copy.named = true;
        writer.Record(Slot::kTemporary, temporary.c_str(), copy.identity);
        return PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    }
    result = PutResult::Refused(PutOutcome::kCannotWrite, PutReason::kChangedMeanwhile);
    if (atTemporary == Holds::kCopy) {
        // Swapped back by another: the copy goes.
        copy.named = true;
        writer.Record(Slot::kTemporary, temporary.c_str(), copy.identity);
        return result;
    }
    // Not the old file pushed out: whatever it is, it is not the program's.
    if (atTemporary != Holds::kStanding) {
        NameAnothersTemporary(result);
        return result;
    }
    struct stat kept {};
    const bool copyHasAName = copy.file >= 0 && fstat(copy.file, &kept) == 0 && kept.st_nlink > 0;
    if (atName == Holds::kNothing || copyHasAName) {
        // The copy was moved away before the swap and another program's file put under the
        // temporary name, which gets that name back; or name was emptied since: either way
        // name gets the old file back.
        const unsigned flags = atName == Holds::kNothing ? RENAME_NOREPLACE : RENAME_EXCHANGE;
        if (renameat2(folder, temporary.c_str(), folder, name.c_str(), flags) != 0) {
            LeaveTemporary(result, LastSystemError());
        }
        // Swapped, the temporary name holds what another program had put under name.
        NameAnothersTemporary(result);
        return result;
    }
    // Another program moved its file onto name after the swap, which took the copy's last
    // name: name stays with it, and the old file, replaced as it was to be, goes.
    if (unlinkat(folder, temporary.c_str(), 0) != 0) LeaveTemporary(result, LastSystemError());
    return result;
}

LinuxOutputFolder::Holds LinuxOutputFolder::At(const char* name, const Copy& copy,
                                               const struct stat& standing,
                                               SystemError& error) const {
    struct stat named {};
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Holds::kNothing;
        error = LastSystemError();
        return Holds::kUnknown;
    }
    const FileIdentity found = IdentityOf(named);
    if (found.IsSameFile(copy.identity)) return Holds::kCopy;
    return found.IsSameFile(IdentityOf(standing)) ? Holds::kStanding : Holds::kOther;
}

void LinuxOutputFolder::RemoveTemporary(const Copy& copy, PutResult& result) {
    // Only while it is the copy: another program may have moved it away and put a file of
    // its own in its place.
    if (SystemError error = RemoveIfHolds(folder, temporary.c_str(), copy.identity)) {
        LeaveTemporary(result, error);
    }
    writer.Forget(Slot::kTemporary);
    NameAnothersTemporary(result);
}

void LinuxOutputFolder::LeaveTemporary(PutResult& result, SystemError error) const {
    result.Leave(LeftFile::kTemporary, temporary, error);
}

void LinuxOutputFolder::NameAnothersTemporary(PutResult& result) const {
    struct stat named {};
    if (result.left == LeftFile::kNone &&
        fstatat(folder, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0) {
        result.Leave(LeftFile::kAnothers, temporary, {});
    }
}

}  // namespace

OpenedFolder OutputFolder::Open(const std::string& base, const std::vector<std::string>& inside,
                                bool make) {
    OpenedFolder opened;
    ReachedFolder reached = ReachFolder(base, inside, make, opened);
    if (reached.descriptor >= 0) {
        opened.folder = std::make_unique<LinuxOutputFolder>(reached.descriptor, reached.identity,
                                                            opened.path, std::move(reached.place));
    }
    return opened;
}

}  // namespace tevigrab::output
