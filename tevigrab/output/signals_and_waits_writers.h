// What the ends of a run on every system share: the steps that hold the end back, the file
// under way that the command is told of, and the list of every writer's state.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "tevigrab/output/signals_and_waits.h"

namespace tevigrab::output {

namespace signals_and_waits {

class Writer;        // one output folder's unfinished files, as each system keeps them
struct WriterState;  // what the end of the run reads of one writer

// What a step does to the file under way.
enum class StepKind {
    kMaking,   // makes or records a file that the end of the run would still remove
    kLanding,  // puts the file under way in its place (or removes it), after which it stays
};

// Holds the end of the run back while it lives, so that a step which makes, moves or
// removes a file and records so is never cut in two: a signal (or console event) that
// arrives meanwhile ends the run when the step is over, and the writer begins no other.
// A landing step begins only once no signal has been sent, however long the thread that
// ends the run has not run since: a file under way when one was sent is removed, not put in
// place. Steps do not nest.
class Step {
  public:
    explicit Step(Writer& writer, StepKind kind = StepKind::kMaking);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

  private:
    WriterState* state;
};

// While it lives, name (as the command gave it) is the file the writer is putting in
// place: the interrupt hook names it as not written unless it has landed. None begins once
// a signal has been sent.
class PutUnderWay {
  public:
    PutUnderWay(Writer& writer, const std::string& name);
    ~PutUnderWay();
    PutUnderWay(const PutUnderWay&) = delete;
    PutUnderWay& operator=(const PutUnderWay&) = delete;

  private:
    WriterState* state;
};

// Tells the command that this thread waits for another run writing into folder.
void NoteWaiting(const std::string& folder);

// Tells the command that the run cannot take turns with other runs writing into folder,
// and why.
void NoteCannotTakeTurns(const std::string& folder, const std::string& why);

// Tells the command that a signal or console event ends the run, and which files under way
// are not written (see Hooks::interrupted).
void NoteInterrupted(const std::vector<NotWritten>& notWritten);

// Tells the command that the program's own crash ends the run (see Hooks::crashed): from a
// signal handler on POSIX systems.
void NoteCrashed();

// The system's part of Install: the handlers that end the run.
void InstallForThisSystem();

// A state no writer uses from the list that begins at first, taken over; else a new one,
// put at the list's head. States are never freed: the end of the run may read any of them
// at any moment. Only while no other writer comes or goes.
template <typename State>
State* TakeWriterState(std::atomic<State*>& first) {
    for (State* free = first.load(); free != nullptr; free = free->next) {
        bool inUse = false;
        if (free->inUse.compare_exchange_strong(inUse, true)) return free;
    }
    State* const made = new State;
    made->next = first.load();
    first.store(made);
    return made;
}

}  // namespace signals_and_waits

}  // namespace tevigrab::output
