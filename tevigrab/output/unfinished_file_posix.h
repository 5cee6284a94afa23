// The files under way on POSIX systems, removed when a signal ends the program before they
// are whole or in their place: every signal whose default action ends a program.
#pragma once

#include "file_identity.h"

namespace unfinished_file {

// What a recorded name stands for: one of each may be recorded at once.
enum class Slot {
    kNewFile,    // a new file being written under its own name
    kTemporary,  // a file under a temporary name: the new bytes, whole, before they take a
                 // file's place
};

// Makes every signal whose default action ends the program first remove the recorded
// files, names in the folder open as folder, and then end the program as it would have;
// where the system lets such a signal go by (in the first process of a PID namespace),
// with the status 128 + its number. A signal the program was started ignoring stays
// ignored. A fault of the program's own (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP or SIGSYS
// raised by the system) removes them at once, even amid a step.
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

// Records name (a file name the system accepted, so of at most NAME_MAX bytes), where the
// program made file, as the file in slot to remove. It is removed only while the name
// still holds that file: another program may have put one of its own there. Only with
// signals held.
void Record(Slot slot, const char* name, const FileIdentity& file);

// Forgets the file recorded in slot: it is whole, in its place or gone. Only with signals
// held.
void Forget(Slot slot);

}  // namespace unfinished_file
