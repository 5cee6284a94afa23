// The turn to write into an output folder on Linux, which runs of one user into the same
// folder take one after another, so that each sees what the other left: the lock of an
// entry in the folder, held until the folder is closed.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

#include "common/file_identity.h"
#include "common/system_error.h"
#include "tevigrab/output/signals_and_waits_posix.h"

namespace tevigrab::output {

class FolderTurn {
  public:
    // The turn of the folder open as in, of path as OutputFolder::Open was given it, for
    // the effective user, whose files there steps records.
    FolderTurn(int in, std::string path, uid_t effectiveUser, signals_and_waits::Writer& steps)
        : folder(in), folderPath(std::move(path)), user(effectiveUser), writer(steps) {}
    ~FolderTurn() { GiveUp(); }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

    // Waits, the first time, until no other run of this user writes into the folder, and
    // then holds the turn until it is given up, as the folder's close does. None where the user may
    // not make the turn's entry (a folder the user may not write, which takes no file either), nor
    // where an entry stands there that the run cannot use (another user's, say), which the run is
    // told of.
    void Take();
    // Removes the turn's entry while it is still held, so that a run waiting for it finds
    // it gone and makes its own; once the turn is given up, nothing.
    void GiveUp();

  private:
    // Tells the run why it cannot take turns in the folder: the entry the turn is kept in
    // is another user's, or no plain file, or else error.
    void CannotTakeTurns(common::SystemError error) const;
    // Holds the turn through entry, which is open and locked, if the folder's entry is
    // still that file; else closes it. Only within a step.
    bool HoldTurn(int entry);

    int folder;
    std::string folderPath;  // as OutputFolder::Open was given it
    uid_t user;
    signals_and_waits::Writer& writer;
    bool turnAsked = false;
    int turn = -1;  // the turn's entry, open and locked, while it is held
    common::FileIdentity turnEntry;
};

}  // namespace tevigrab::output
