// The turn to write into an output folder on Linux (see folder_turn_linux.h).
#include "tevigrab/output/folder_turn_linux.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_identity_posix.h"
#include "tevigrab/output/folder_entry_linux.h"

namespace tevigrab::output {

namespace {

// The entry whose lock is the turn to write into the folder: longer than any name a disk
// gives. Only a user who may write the folder can make it; only its owner can open it.
constexpr char kTurnName[] = ".TEVIGRAB.lock";
constexpr mode_t kTurnMode = 0600;

using signals_and_waits::Slot;
using signals_and_waits::Step;

}  // namespace

void FolderTurn::Take() {
    if (turnAsked) return;
    turnAsked = true;
    bool waited = false;
    for (;;) {
        int entry = -1;
        {
            const Step step(writer);
            entry = openat(folder, kTurnName,
                           O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kTurnMode);
            if (entry < 0) {
                CannotTakeTurns(common::LastSystemError());
                return;
            }
            struct stat status {};
            if (fstat(entry, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != user) {
                close(entry);
                CannotTakeTurns({});
                return;
            }
            if (flock(entry, LOCK_EX | LOCK_NB) == 0) {
                if (HoldTurn(entry)) return;
                continue;
            }
            if (errno != EWOULDBLOCK) {
                const common::SystemError error =
                    common::LastSystemError();  // a file system without locks
                close(entry);
                CannotTakeTurns(error);
                return;
            }
        }
        // Outside a step: a run that waits for its turn can still be interrupted.
        if (!waited) signals_and_waits::NoteWaiting(folderPath);
        waited = true;
        if (flock(entry, LOCK_EX) != 0) {
            const common::SystemError error = common::LastSystemError();
            close(entry);
            CannotTakeTurns(error);
            return;
        }
        const Step step(writer);
        if (HoldTurn(entry)) return;
    }
}

void FolderTurn::CannotTakeTurns(common::SystemError error) const {
    struct stat entry {};
    if (fstatat(folder, kTurnName, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        // No entry could be made: nor can any file be, which its own line says.
        if (errno == ENOENT) return;
        error = common::LastSystemError();
    } else if (entry.st_uid != user) {
        signals_and_waits::NoteCannotTakeTurns(folderPath,
                                               std::string(kTurnName) + " there is another user's");
        return;
    } else if (!S_ISREG(entry.st_mode)) {
        signals_and_waits::NoteCannotTakeTurns(folderPath,
                                               std::string(kTurnName) + " there is no plain file");
        return;
    }
    if (error)
        signals_and_waits::NoteCannotTakeTurns(folderPath, common::DescribeSystemError(error));
}

bool FolderTurn::HoldTurn(int entry) {
    // The run that held it last removed it before giving it up: then this one locked a file
    // that no longer is the turn, and makes the entry anew.
    struct stat locked {};
    struct stat named {};
    if (fstat(entry, &locked) == 0 &&
        fstatat(folder, kTurnName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        common::IdentityOf(locked).IsSameFile(common::IdentityOf(named))) {
        turn = entry;
        turnEntry = common::IdentityOf(locked);
        writer.Record(Slot::kTurn, kTurnName, turnEntry);
        return true;
    }
    close(entry);
    return false;
}

void FolderTurn::GiveUp() {
    if (turn < 0) return;
    const Step step(writer);
    RemoveIfHolds(folder, kTurnName, turnEntry);
    writer.Forget(Slot::kTurn);
    close(turn);
    turn = -1;
}

}  // namespace tevigrab::output
