// The files under way on POSIX systems, removed when a signal ends the program before they
// are whole or in their place: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
// SIGUSR2, SIGVTALRM, SIGPROF or SIGXCPU.
#pragma once

namespace unfinished_file {

// What a recorded name stands for: one of each may be recorded at once.
enum class Slot {
    kNewFile,    // a new file being written under its own name
    kTemporary,  // the file under the temporary name: being written, or kept to be rewritten
};

// Makes those signals first remove the recorded files, names in the folder open as
// folder, and then end the program as they would have; where the system lets such a signal
// go by (in the first process of a PID namespace), with the status 128 + its number. A
// signal the program was started ignoring stays ignored.
void Install(int folder);

// Holds those signals back while it lives, so that a step which makes, moves or removes a
// file and records so here is never cut in two: one that arrives meanwhile takes effect
// when the step ends. Steps do not nest.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// Records name (a file name the system accepted, so of at most NAME_MAX bytes) as the
// file in slot to remove. Only with signals held.
void Record(Slot slot, const char* name);

// Forgets the file recorded in slot: it is whole, in its place or gone. Only with signals
// held.
void Forget(Slot slot);

}  // namespace unfinished_file
