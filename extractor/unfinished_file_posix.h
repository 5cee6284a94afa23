// The file being written on POSIX systems, removed when SIGINT, SIGTERM, SIGHUP or SIGPIPE
// ends the program before it is whole.
#pragma once

namespace unfinished_file {

// Makes those signals first remove the recorded file, a name in the folder open as
// folder, and then end the program as they would have. A signal the program was started
// ignoring stays ignored.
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
// file to remove. Only with signals held.
void Record(const char* name);

// Forgets the recorded file: it is whole, in its place or gone. Only with signals held.
void Forget();

}  // namespace unfinished_file
