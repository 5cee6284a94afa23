// Removal of the unfinished file from the console control handler, which Windows runs on
// a thread of its own: a critical section keeps it from seeing a step half done.
#include "unfinished_file_win32.h"

#include <windows.h>

namespace unfinished_file {
namespace {

CRITICAL_SECTION lock;
std::wstring recordedPath;
bool recorded = false;

BOOL WINAPI RemoveAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // Never left: the program ends here, so no later file is begun meanwhile.
    EnterCriticalSection(&lock);
    // An open file goes once the program's handles close as it ends.
    if (recorded) DeleteFileW(recordedPath.c_str());
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

void Install() {
    InitializeCriticalSection(&lock);
    SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
}

EventsHeld::EventsHeld() { EnterCriticalSection(&lock); }

EventsHeld::~EventsHeld() { LeaveCriticalSection(&lock); }

void Record(const std::wstring& path) {
    recordedPath = path;
    recorded = true;
}

void Forget() { recorded = false; }

}  // namespace unfinished_file
