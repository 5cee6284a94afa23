// The turn to write into an output folder on Windows, which runs into the same folder take
// one after another, so that each sees what the other left: a mutex named after the
// folder, held until the folder is closed.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "common/file_identity.h"
#include "common/system_error.h"

namespace tevigrab::output {

class FolderTurn {
  public:
    // The turn of the folder whose identity is folder, of path as OutputFolder::Open was
    // given it.
    FolderTurn(const common::FileIdentity& folder, std::string path);
    ~FolderTurn() { GiveUp(); }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

    // Waits, the first time, until no other run writes into the folder, and then holds its
    // mutex as long as the folder is open (a run that ends gives it up).
    void Take();
    // Gives the mutex up, so that a run waiting for it takes it; once the turn is given up,
    // nothing.
    void GiveUp();

  private:
    std::string folderPath;          // as OutputFolder::Open was given it
    HANDLE turns;                    // the folder's mutex; null when there is none
    common::SystemError turnsError;  // why there is none, when it could not be made
    bool turnTaken = false;          // the mutex is held
    bool turnsRefused = false;       // no turn is to be had
};

}  // namespace tevigrab::output
