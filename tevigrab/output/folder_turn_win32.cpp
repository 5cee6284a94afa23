// The turn to write into an output folder on Windows (see folder_turn_win32.h).
#include "tevigrab/output/folder_turn_win32.h"

#include <cwchar>

#include "tevigrab/output/signals_and_waits_writers.h"

namespace tevigrab::output {

namespace {

// The mutex every run into one folder shares, named after the folder's identity, so that
// runs take turns to write there; null when it cannot be made.
HANDLE FolderMutex(const common::FileIdentity& folder) {
    if (!folder.known) return nullptr;
    wchar_t name[64];
    swprintf(name, 64, L"Local\\TEVIGRAB-%016llx-%016llx",
             static_cast<unsigned long long>(folder.volume),
             static_cast<unsigned long long>(folder.file));
    return CreateMutexW(nullptr, FALSE, name);
}

}  // namespace

FolderTurn::FolderTurn(const common::FileIdentity& folder, std::string path)
    : folderPath(std::move(path)),
      turns(FolderMutex(folder)),
      turnsError(turns == nullptr && folder.known ? common::LastSystemError()
                                                  : common::SystemError{}) {}

void FolderTurn::Take() {
    // Held for the rest of the volume rather than for each file.
    if (turnTaken || turnsRefused) return;
    if (turns == nullptr) {
        // Another user's mutex of the name, which this one may not open, says so.
        turnsRefused = true;
        if (turnsError) {
            signals_and_waits::NoteCannotTakeTurns(folderPath,
                                                   common::DescribeSystemError(turnsError));
        }
        return;
    }
    DWORD waited = WaitForSingleObject(turns, 0);
    if (waited == WAIT_TIMEOUT) {
        signals_and_waits::NoteWaiting(folderPath);
        waited = WaitForSingleObject(turns, INFINITE);
    }
    turnTaken = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    // A mutex that cannot be waited for is no turn to wait for again.
    if (!turnTaken) {
        turnsError = common::LastSystemError();
        CloseHandle(turns);
        turns = nullptr;
        turnsRefused = true;
        signals_and_waits::NoteCannotTakeTurns(folderPath, common::DescribeSystemError(turnsError));
    }
}

void FolderTurn::GiveUp() {
    if (turnTaken) ReleaseMutex(turns);
    if (turns != nullptr) CloseHandle(turns);
    turnTaken = false;
    turns = nullptr;
}

}  // namespace tevigrab::output
