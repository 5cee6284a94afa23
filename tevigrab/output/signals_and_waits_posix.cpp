// The end of a run on POSIX systems. The signals that end a program are held back in every
// thread and taken by a thread of the layer's own, which waits for the steps under way,
// removes every writer's recorded files, tells the command and ends the program as the
// signal would. A signal sent counts from the moment it is pending, not from when that
// thread gets to run: the steps and the program's normal end look for one pending too, and
// the ender takes it only after it has noted it, so that no moment lets a sent signal go
// unseen. The signals the system raises in the thread whose own call met them (a
// fault, a closed pipe) cannot be held back there: a handler passes them on, but for a
// crash, which removes the files at once. The names and the files they held wait in fixed
// buffers, relative to each folder's descriptor, so that a crash needs only fstatat and
// unlinkat.
#include "tevigrab/output/signals_and_waits_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "common/file_identity_posix.h"

namespace tevigrab::output {

namespace signals_and_waits {

constexpr int kSlots = 3;  // one for each Slot

// One file to remove, readable by a crash amid its recording: it counts only once whole.
struct RecordedFile {
    std::atomic<bool> recorded{false};
    char name[NAME_MAX + 1] = {};
    common::FileIdentity file;
    int descriptor = -1;  // the file open, which tells its identity, when file is not known
};

// One writer's files. Never freed: the end of the run may read it at any moment; a later
// writer takes it over.
struct WriterState {
    std::atomic<bool> inUse{true};
    std::atomic<int> folder{-1};
    std::string folderPath;  // as the output folder was opened: set while registering
    std::mutex step;         // the writer's through a step; the end of the run's for good
    RecordedFile files[kSlots];
    std::string underWay;  // the file being put, and whether it has landed: with step held
    bool landed = false;
    WriterState* next = nullptr;  // set before the state is published
};

namespace {

// Signals whose default action does not end a program, or that no program can catch.
// SIGXFSZ is ignored from the start, so that a write past the file size limit fails.
constexpr int kNotEnding[] = {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP,
                              SIGTTIN, SIGTTOU, SIGURG,  SIGWINCH};

// Signals the system raises at the instruction that went wrong: returning from the handler
// would run into it again, so these are never held when the system raised them.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};

std::atomic<WriterState*> writers{nullptr};
std::mutex registry;     // held while a writer registers; for good once the run ends
sigset_t endingSignals;  // those the handler has, all taken by the ender
sigset_t heldSignals;    // those held back in every thread but the ender too
int sentSignals = -1;    // readable while one of endingSignals is pending, for the ender
pthread_t ender;
// The signal that ends the run, once one has come; 0 before.
std::atomic<int> endingSignal{0};

// Room for the handler when a crash comes from a stack that has run out: each thread's own.
alignas(16) thread_local char handlerStack[64 * 1024];
thread_local bool handlerStackChecked = false;

template <std::size_t N>
bool IsOneOf(const int (&numbers)[N], int number) {
    return std::find(std::begin(numbers), std::end(numbers), number) != std::end(numbers);
}

// True for the signals the system sends to the thread whose call met them, which would
// otherwise go by: a write to a pipe without a reader fails then, and the run goes on.
bool ComesToTheThread(int number) { return IsOneOf(kFaults, number) || number == SIGPIPE; }

// Gives this thread an alternate stack for the handler, unless it has one (the sanitizers
// give every thread theirs, and take it back when the thread ends).
void UseHandlerStack() {
    if (handlerStackChecked) return;
    handlerStackChecked = true;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t alternate{};
    alternate.ss_sp = handlerStack;
    alternate.ss_size = sizeof handlerStack;
    sigaltstack(&alternate, nullptr);
}

void RemoveRecorded(const WriterState& writer) {
    const int folder = writer.folder.load();
    for (const RecordedFile& file : writer.files) {
        if (!file.recorded.load()) continue;
        common::FileIdentity made = file.file;
        struct stat status {};
        // A file whose identity cannot be told even now stays: it could be another's.
        if (file.descriptor >= 0) {
            if (fstat(file.descriptor, &status) != 0) continue;
            made = common::IdentityOf(status);
        }
        if (fstatat(folder, file.name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            common::IdentityOf(status).IsSameFile(made)) {
            unlinkat(folder, file.name, 0);
        }
    }
}

[[noreturn]] void EndAs(int number) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(number, &byDefault, nullptr);
    // Held in this thread: raised again and let through, it ends the program as it would
    // have without the handler, with a core dump where it makes one.
    raise(number);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Still here: the first process of a PID namespace (a container started without an
    // init) is never ended by a signal at its default action. It ends as a shell reports
    // a run the signal ended, and no later file is begun.
    _exit(128 + number);
}

// On the ender: every step under way ends first, and no writer begins another.
[[noreturn]] void EndRun(int number) {
    registry.lock();
    std::vector<NotWritten> notWritten;
    for (WriterState* writer = writers.load(); writer != nullptr; writer = writer->next) {
        writer->step.lock();
        if (!writer->inUse.load()) continue;
        RemoveRecorded(*writer);
        if (!writer->underWay.empty() && !writer->landed) {
            notWritten.push_back({writer->folderPath, writer->underWay});
        }
    }
    // A reader that has gone ends the run quietly, as it ends other tools.
    if (number != SIGPIPE) NoteInterrupted(notWritten);
    EndAs(number);
}

// Notes that number ends the run, unless one does already, and hands it to the ender.
void HandOver(int number) {
    int none = 0;
    if (endingSignal.compare_exchange_strong(none, number)) pthread_kill(ender, number);
}

// The lowest of endingSignals pending for this thread or the whole program and held back
// in this thread; 0 if none is.
int PendingSignal() {
    // Asked before every put and every landing: a set with nothing pending, by far the
    // common case, is told at once. Zeroed whole first, since the system fills only the
    // words it knows of and sigemptyset need not clear the rest.
    static const sigset_t nothingPending{};
    sigset_t pending;
    std::memset(&pending, 0, sizeof pending);
    if (sigpending(&pending) != 0) return 0;
    if (std::memcmp(&pending, &nothingPending, sizeof pending) == 0) return 0;
    // One by one: glibc's sigisemptyset misses the real-time signals of a set sigandset made.
    for (int number = 1; number < NSIG; ++number) {
        if (sigismember(&pending, number) == 1 && sigismember(&endingSignals, number) == 1) {
            return number;
        }
    }
    return 0;
}

// True once a signal is ending the run: noted already, or sent and still pending, however
// long the system keeps the ender from running.
bool RunIsEnding() { return endingSignal.load() != 0 || PendingSignal() != 0; }

// The ender looks at a signal sent before it takes one: noted first, it is never out of
// sight, neither pending nor noted, while this thread waits for its turn to run.
void* TakeEndingSignals(void*) {
    for (;;) {
        pollfd sent{sentSignals, POLLIN, 0};
        if (poll(&sent, 1, -1) <= 0) continue;
        // None when a thread it was sent to took it meanwhile: that thread hands it over.
        const int number = PendingSignal();
        if (number == 0) continue;
        int none = 0;
        endingSignal.compare_exchange_strong(none, number);
        // Left pending: the end raises the signal again and lets it through.
        EndRun(endingSignal.load());
    }
}

// A positive code: the system raised it for the program's own fault. raise() and abort()
// in the thread itself end the program as a crash does.
bool IsOwnCrash(int number, const siginfo_t* info) {
    if (info == nullptr) return false;
    if (IsOneOf(kFaults, number) && info->si_code > 0) return true;
    return info->si_code == SI_TKILL && info->si_pid == getpid();
}

void OnSignal(int number, siginfo_t* info, void*) {
    if (IsOwnCrash(number, info)) {
        for (WriterState* writer = writers.load(); writer != nullptr; writer = writer->next) {
            if (writer->inUse.load()) RemoveRecorded(*writer);
        }
        NoteCrashed();
        EndAs(number);
    }
    // A signal sent by a process, or a closed pipe: the ender takes it, so that the steps
    // under way end first.
    HandOver(number);
}

// Waits for the ender to end the program. A signal sent to this very thread would wait
// here for good, held back: it is taken and handed over.
[[noreturn]] void WaitForTheEnd() {
    for (;;) {
        int number = 0;
        if (sigwait(&heldSignals, &number) == 0) HandOver(number);
    }
}

// At the program's normal end: a run that a signal is ending ends as the signal would, not
// with the run's status, also when the ender has not yet run since it was sent; after this
// no signal begins the end of a finished run.
void HoldOffTheEndAtExit() {
    if (RunIsEnding()) WaitForTheEnd();
    registry.lock();
}

// Records name, and the file it holds or the descriptor that tells which, in recorded.
void Fill(RecordedFile& recorded, const char* name, const common::FileIdentity& file,
          int descriptor) {
    // A crash may come amid this: the record counts only once it is whole.
    recorded.recorded.store(false);
    std::strncpy(recorded.name, name, NAME_MAX);
    recorded.name[NAME_MAX] = '\0';
    recorded.file = file;
    recorded.descriptor = descriptor;
    recorded.recorded.store(true);
}

}  // namespace

void InstallForThisSystem() {
    UseHandlerStack();
    struct sigaction handler {};
    handler.sa_sigaction = OnSignal;
    // A call that a held signal interrupts goes on, so that the step ends as it would have.
    handler.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&handler.sa_mask);
    sigemptyset(&endingSignals);
    sigemptyset(&heldSignals);
    for (int number = 1; number < NSIG; ++number) {
        if (IsOneOf(kNotEnding, number) || number == SIGXFSZ) continue;
        struct sigaction current {};
        // The C library keeps two real-time signals for itself (32 and 33 with glibc) and
        // refuses them here: they end the program without a word, the one gap.
        if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        sigaddset(&endingSignals, number);
        if (!ComesToTheThread(number)) sigaddset(&heldSignals, number);
    }
    handler.sa_mask = endingSignals;
    // The ender holds them all, to take them with sigwait; every thread started later holds
    // those that need not come to it, as this one does from now on.
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &endingSignals, &before);
    sentSignals = signalfd(-1, &endingSignals, SFD_CLOEXEC);
    if (sentSignals < 0 || pthread_create(&ender, nullptr, TakeEndingSignals, nullptr) != 0) {
        if (sentSignals >= 0) close(sentSignals);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return;  // no descriptor or thread to spare: the signals keep their default actions
    }
    pthread_detach(ender);
    for (int number = 1; number < NSIG; ++number) {
        if (sigismember(&endingSignals, number)) sigaction(number, &handler, nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_sigmask(SIG_BLOCK, &heldSignals, nullptr);
    std::atexit(HoldOffTheEndAtExit);
}

Writer::Writer(int folder, const std::string& path) {
    UseHandlerStack();
    const std::lock_guard<std::mutex> registering(registry);
    state = TakeWriterState(writers);
    state->folder.store(folder);
    state->folderPath = path;
}

Writer::~Writer() {
    const std::lock_guard<std::mutex> stepping(state->step);
    for (RecordedFile& file : state->files) file.recorded.store(false);
    state->folder.store(-1);
    state->underWay.clear();
    state->landed = false;
    state->inUse.store(false);
}

void Writer::Record(Slot slot, const char* name, const common::FileIdentity& file) {
    Fill(state->files[static_cast<int>(slot)], name, file, -1);
}

void Writer::RecordOpen(Slot slot, const char* name, int descriptor) {
    Fill(state->files[static_cast<int>(slot)], name, {}, descriptor);
}

void Writer::Forget(Slot slot) { state->files[static_cast<int>(slot)].recorded.store(false); }

void Writer::Landed() { state->landed = true; }

Step::Step(Writer& writer, StepKind kind) : state(writer.state) {
    // Once the run is ending, no step begins: the ender may be waiting for this one's lock.
    // A signal still pending counts before a file lands; the other steps look only for one
    // noted, which costs no call: the landing step comes before anything they did stays.
    if (kind == StepKind::kLanding ? RunIsEnding() : endingSignal.load() != 0) WaitForTheEnd();
    state->step.lock();
}

Step::~Step() {
    state->step.unlock();
    // A signal that came amid the step ends the run here, before anything else is done.
    if (endingSignal.load() != 0) WaitForTheEnd();
}

PutUnderWay::PutUnderWay(Writer& writer, const std::string& name) : state(writer.state) {
    // A signal sent since the last file landed ends the run before this one begins.
    if (RunIsEnding()) WaitForTheEnd();
    const std::lock_guard<std::mutex> stepping(state->step);
    state->underWay = name;
    state->landed = false;
}

PutUnderWay::~PutUnderWay() {
    const std::lock_guard<std::mutex> stepping(state->step);
    state->underWay.clear();
}

}  // namespace signals_and_waits

}  // namespace tevigrab::output
