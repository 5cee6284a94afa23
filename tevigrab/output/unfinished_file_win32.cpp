// Removal of the unfinished file from the console control handler, which Windows runs on
// a thread of its own, and from the last-chance exception filter: a critical section keeps
// either from seeing a step half done.
#include "unfinished_file_win32.h"

#include <windows.h>

#include "file_identity_win32.h"

namespace unfinished_file {
namespace {

CRITICAL_SECTION lock;
std::wstring recordedPath;
FileIdentity recordedFile;
bool recorded = false;

void RemoveRecorded() {
    if (recorded) RemoveIfHolds(recordedPath, recordedFile);
}

BOOL WINAPI RemoveAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // Never left: the program ends here, so no later file is begun meanwhile.
    EnterCriticalSection(&lock);
    RemoveRecorded();
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

LONG WINAPI RemoveAfterCrash(EXCEPTION_POINTERS*) {
    // The crash may have come amid a step on this very thread, which holds the lock
    // already: it is taken again (a critical section lets its owner in) and the record
    // read as it stands.
    EnterCriticalSection(&lock);
    RemoveRecorded();
    // The system then ends the program as it would have.
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void Install() {
    // Once for the run: every output folder of a run with several images installs it.
    static bool installed = false;
    if (installed) return;
    installed = true;
    InitializeCriticalSection(&lock);
    SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
    SetUnhandledExceptionFilter(RemoveAfterCrash);
}

EventsHeld::EventsHeld() { EnterCriticalSection(&lock); }

EventsHeld::~EventsHeld() { LeaveCriticalSection(&lock); }

void Record(const std::wstring& path, const FileIdentity& file) {
    recordedPath = path;
    recordedFile = file;
    recorded = true;
}

void Forget() { recorded = false; }

SystemError RemoveIfHolds(const std::wstring& path, const FileIdentity& file) {
    // The entry itself, a link too, opened only to be removed.
    const HANDLE entry =
        CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SystemError{}
                                                                              : SystemError{error};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    SystemError failure;
    if (!GetFileInformationByHandle(entry, &information)) {
        failure = LastSystemError();
    } else if (IdentityOf(information).IsSameFile(file)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(entry, FileDispositionInfo, &disposition,
                                        sizeof disposition)) {
            failure = LastSystemError();
        }
    }
    CloseHandle(entry);
    return failure;
}

}  // namespace unfinished_file
