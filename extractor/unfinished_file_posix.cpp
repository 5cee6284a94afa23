// Removal of the unfinished files from a signal handler: the names wait in static buffers,
// relative to the output folder's descriptor, so the handler calls only unlinkat.
#include "unfinished_file_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace unfinished_file {
namespace {

// Every signal whose default action ends the program and that a user, a timer or the
// system sends; SIGXFSZ is ignored instead, so that the write past the limit fails.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

constexpr int kSlots = 2;  // one for each Slot

int folderDescriptor = -1;
char recordedNames[kSlots][NAME_MAX + 1];
volatile sig_atomic_t recorded[kSlots] = {};
// A step is under way; a signal that arrives meanwhile waits in deferredSignal. A flag
// rather than the signal mask, which would cost two system calls for every step.
volatile sig_atomic_t stepping = 0;
volatile sig_atomic_t deferredSignal = 0;

[[noreturn]] void RemoveAndEnd(int number) {
    // By name, unchecked: the folder's own steps check that a temporary file is still the
    // program's before they remove it, but here a check would be as late as the removal,
    // and the name is one no other program has reason to use.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (recorded[slot]) unlinkat(folderDescriptor, recordedNames[slot], 0);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(number, &byDefault, nullptr);
    // Inside the handler the signal is blocked: raised again and let through, it ends the
    // program as it would have without this handler.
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

void OnSignal(int number) {
    if (stepping) {
        deferredSignal = number;
        return;
    }
    RemoveAndEnd(number);
}

}  // namespace

void Install(int folder) {
    folderDescriptor = folder;
    struct sigaction handler {};
    handler.sa_handler = OnSignal;
    // A call that a held signal interrupts goes on, so that the step ends as it would have.
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (const int number : kEndingSignals) sigaddset(&handler.sa_mask, number);
    for (const int number : kEndingSignals) {
        struct sigaction current {};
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

void Record(Slot slot, const char* name) {
    char* const recordedName = recordedNames[static_cast<int>(slot)];
    std::strncpy(recordedName, name, NAME_MAX);
    recordedName[NAME_MAX] = '\0';
    recorded[static_cast<int>(slot)] = 1;
}

void Forget(Slot slot) { recorded[static_cast<int>(slot)] = 0; }

}  // namespace unfinished_file
