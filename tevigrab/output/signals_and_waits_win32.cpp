// The end of a run on Windows. The console control handler, which Windows runs on a thread
// of its own, waits for the steps under way, removes every writer's recorded file, tells
// the command and ends the program; the last-chance exception filter removes them on the
// thread that crashed. A critical section of each writer's keeps either from seeing a step
// half done.
#include "tevigrab/output/signals_and_waits_win32.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "tevigrab/output/file_index_win32.h"

namespace tevigrab::output {

namespace signals_and_waits {

// One writer's file. Never freed: the end of the run may read it at any moment; a later
// writer takes it over.
struct WriterState {
    WriterState() { InitializeCriticalSection(&step); }

    std::atomic<bool> inUse{true};
    CRITICAL_SECTION step;  // the writer's through a step; the end of the run's for good
    // With step held: the file to remove, and the file being put and whether it has landed.
    std::wstring recordedPath;
    common::FileIdentity recordedFile;
    bool recorded = false;
    std::string folderPath;  // as the output folder was opened: set while registering
    std::string underWay;
    bool landed = false;
    WriterState* next = nullptr;  // set before the state is published
};

namespace {

std::atomic<WriterState*> writers{nullptr};
SRWLOCK registry = SRWLOCK_INIT;  // held while a writer registers; for good once the run ends
std::atomic<bool> ending{false};
std::atomic<DWORD> endingThread{0};  // the console handler's, once it ends the run

// Waits for the console handler to end the program.
[[noreturn]] void WaitForTheEnd() {
    for (;;) Sleep(INFINITE);
}

void RemoveRecorded(const WriterState& writer) {
    if (writer.recorded) RemoveIfHolds(writer.recordedPath, writer.recordedFile);
}

BOOL WINAPI RemoveAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    endingThread.store(GetCurrentThreadId());
    ending.store(true);
    // Never left: the program ends here, so no later file is begun meanwhile.
    AcquireSRWLockExclusive(&registry);
    std::vector<NotWritten> notWritten;
    for (WriterState* writer = writers.load(); writer != nullptr; writer = writer->next) {
        EnterCriticalSection(&writer->step);
        if (!writer->inUse.load()) continue;
        RemoveRecorded(*writer);
        if (!writer->underWay.empty() && !writer->landed) {
            notWritten.push_back({writer->folderPath, writer->underWay});
        }
    }
    NoteInterrupted(notWritten);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

LONG WINAPI RemoveAfterCrash(EXCEPTION_POINTERS*) {
    // The crash may have come amid a step on this very thread, which holds its lock
    // already: it is taken again (a critical section lets its owner in) and the record read
    // as it stands. Another thread's step ends first.
    for (WriterState* writer = writers.load(); writer != nullptr; writer = writer->next) {
        EnterCriticalSection(&writer->step);
        if (writer->inUse.load()) RemoveRecorded(*writer);
    }
    NoteCrashed();
    // The system then ends the program as it would have.
    return EXCEPTION_CONTINUE_SEARCH;
}

// At the program's normal end: a run the console handler is ending ends as it ends it, not
// with the run's status; after this no event begins the end of a finished run.
void HoldOffTheEndAtExit() {
    // The handler's own end may come through here: it holds the registry already.
    if (endingThread.load() == GetCurrentThreadId()) return;
    if (ending.load()) WaitForTheEnd();
    AcquireSRWLockExclusive(&registry);
}

}  // namespace

void InstallForThisSystem() {
    SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
    SetUnhandledExceptionFilter(RemoveAfterCrash);
    std::atexit(HoldOffTheEndAtExit);
}

Writer::Writer(const std::string& path) {
    AcquireSRWLockExclusive(&registry);
    state = TakeWriterState(writers);
    state->folderPath = path;
    ReleaseSRWLockExclusive(&registry);
}

Writer::~Writer() {
    EnterCriticalSection(&state->step);
    state->recorded = false;
    state->underWay.clear();
    state->landed = false;
    state->inUse.store(false);
    LeaveCriticalSection(&state->step);
}

void Writer::Record(const std::wstring& path, const common::FileIdentity& file) {
    state->recordedPath = path;
    state->recordedFile = file;
    state->recorded = true;
}

void Writer::Forget() { state->recorded = false; }

void Writer::Landed() { state->landed = true; }

// Windows marks the end of the run the moment the console event comes: every kind of step
// looks alike.
Step::Step(Writer& writer, StepKind) : state(writer.state) {
    // Once the run is ending, no step begins: the handler may be waiting for this one's lock.
    if (ending.load()) WaitForTheEnd();
    EnterCriticalSection(&state->step);
}

Step::~Step() {
    LeaveCriticalSection(&state->step);
    if (ending.load()) WaitForTheEnd();
}

PutUnderWay::PutUnderWay(Writer& writer, const std::string& name) : state(writer.state) {
    if (ending.load()) WaitForTheEnd();
    EnterCriticalSection(&state->step);
    state->underWay = name;
    state->landed = false;
    LeaveCriticalSection(&state->step);
}

PutUnderWay::~PutUnderWay() {
    EnterCriticalSection(&state->step);
    state->underWay.clear();
    LeaveCriticalSection(&state->step);
}

common::SystemError RemoveIfHolds(const std::wstring& path, const common::FileIdentity& file,
                                  bool* another) {
    // The entry itself, a link too, opened only to be removed.
    const HANDLE entry =
        CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? common::SystemError{}
                   : common::SystemError{error};
    }
    const common::FileIdentity found = IdentityOnVolume(file.volume, entry);
    common::SystemError failure;
    if (!found.known) {
        failure = common::LastSystemError();
    } else if (found.IsSameFile(file)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(entry, FileDispositionInfo, &disposition,
                                        sizeof disposition)) {
            failure = common::LastSystemError();
        }
    } else if (another != nullptr) {
        *another = true;
    }
    CloseHandle(entry);
    return failure;
}

}  // namespace signals_and_waits

}  // namespace tevigrab::output
