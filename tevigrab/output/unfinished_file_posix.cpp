// Removal of the unfinished files from a signal handler: the names and the files they held
// wait in static buffers, relative to the output folder's descriptor, so the handler needs
// only fstatat and unlinkat.
#include "unfinished_file_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "file_identity_posix.h"

namespace unfinished_file {
namespace {

// Signals whose default action does not end a program, or that no program can catch.
// SIGXFSZ is ignored from the start, so that a write past the file size limit fails.
constexpr int kNotEnding[] = {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP,
                              SIGTTIN, SIGTTOU, SIGURG,  SIGWINCH};

// Signals the system raises at the instruction that went wrong: returning from the handler
// would run into it again, so these are never held when the system raised them.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};

constexpr int kSlots = 2;  // one for each Slot

int folderDescriptor = -1;
char recordedNames[kSlots][NAME_MAX + 1];
FileIdentity recordedFiles[kSlots];
volatile sig_atomic_t recorded[kSlots] = {};
// A step is under way; a signal that arrives meanwhile waits in deferredSignal. A flag
// rather than the signal mask, which would cost two system calls for every step.
volatile sig_atomic_t stepping = 0;
volatile sig_atomic_t deferredSignal = 0;

// Room for the handler when a crash comes from a stack that has run out.
alignas(16) char handlerStack[64 * 1024];

template <std::size_t N>
bool IsOneOf(const int (&numbers)[N], int number) {
    return std::find(std::begin(numbers), std::end(numbers), number) != std::end(numbers);
}

[[noreturn]] void RemoveAndEnd(int number) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!recorded[slot]) continue;
        struct stat named {};
        if (fstatat(folderDescriptor, recordedNames[slot], &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            IdentityOf(named).IsSameFile(recordedFiles[slot])) {
            unlinkat(folderDescriptor, recordedNames[slot], 0);
        }
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(number, &byDefault, nullptr);
    // Inside the handler the signal is blocked: raised again and let through, it ends the
    // program as it would have without this handler, with a core dump where it makes one.
    raise(number);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    // Still here: the first process of a PID namespace (a container started without an
    // init) is never ended by a signal at its default action. It ends as a shell reports
    // a run the signal ended, and no later file is begun.
    _exit(128 + number);
}

void OnSignal(int number, siginfo_t* info, void*) {
    // A positive code: the system raised it for the program's own fault; zero or less: a
    // process sent it (kill, raise, abort, sigqueue).
    const bool fault = IsOneOf(kFaults, number) && info != nullptr && info->si_code > 0;
    if (stepping && !fault) {
        deferredSignal = number;
        return;
    }
    RemoveAndEnd(number);
}

}  // namespace

void Install(int folder) {
    folderDescriptor = folder;
    stack_t alternate{};
    alternate.ss_sp = handlerStack;
    alternate.ss_size = sizeof handlerStack;
    sigaltstack(&alternate, nullptr);

    struct sigaction handler {};
    handler.sa_sigaction = OnSignal;
    // A call that a held signal interrupts goes on, so that the step ends as it would have.
    handler.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&handler.sa_mask);
    for (int number = 1; number < NSIG; ++number) {
        if (!IsOneOf(kNotEnding, number) && number != SIGXFSZ) sigaddset(&handler.sa_mask, number);
    }
    for (int number = 1; number < NSIG; ++number) {
        if (IsOneOf(kNotEnding, number) || number == SIGXFSZ) continue;
        struct sigaction current {};
        // The C library keeps a few real-time signals for itself and refuses them here.
        if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        sigaction(number, &handler, nullptr);
    }
}

SignalsHeld::SignalsHeld() {
    stepping = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

SignalsHeld::~SignalsHeld() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    stepping = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const int number = deferredSignal;
    if (number != 0) {
        deferredSignal = 0;
        RemoveAndEnd(number);
    }
}

void Record(Slot slot, const char* name, const FileIdentity& file) {
    const int index = static_cast<int>(slot);
    // A crash may come amid this: the slot counts only once it is whole.
    recorded[index] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::strncpy(recordedNames[index], name, NAME_MAX);
    recordedNames[index][NAME_MAX] = '\0';
    recordedFiles[index] = file;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    recorded[index] = 1;
}

void Forget(Slot slot) { recorded[static_cast<int>(slot)] = 0; }

}  // namespace unfinished_file
