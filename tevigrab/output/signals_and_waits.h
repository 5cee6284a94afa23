// What a run does when it is ended before its files are whole: the files under way are
// removed, and the command is told which they were; and what it hears of a wait for
// another run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tevigrab::output {

namespace signals_and_waits {

// A file that was under way when the run was ended: the folder it was to go into, as
// OutputFolder::Open was given it (empty for the current directory), and its name there,
// as OutputFolder::Put was given it.
struct NotWritten {
    std::string folder;
    std::string name;
};

// What the command hears from the output folders of the run.
struct Hooks {
    // Called when a signal (on Windows a console event) ends the run, after the unfinished
    // files of every output folder have been removed and before the program ends, with the
    // files that were under way and are not written; empty when none was. It runs on an ordinary
    // thread of the layer's own (on Windows the console handler's), not in a signal handler, while
    // the threads that write files wait at their next step; the others run on. It must not wait for
    // anything the run's threads may hold (the C library's lock of a stream among them: a
    // thread may be stuck writing to a pipe no one reads): write(2), or WriteFile, of
    // what it has. A crash of the program's own ends it without the hook, and a reader of
    // a pipe that has gone (SIGPIPE) quietly, as it ends other tools.
    std::function<void(const std::vector<NotWritten>& notWritten)> interrupted;
    // Called when the program's own crash ends the run, after the unfinished files have
    // been removed, in the thread that crashed, from a signal handler on POSIX systems: it
    // must be async-signal-safe, take no lock it may have to wait for, and allocate nothing.
    std::function<void()> crashed;
    // Called on the thread that puts a file, just before it waits for another run that
    // writes into the same folder, with the folder's path as OutputFolder::Open was given it;
    // once for each wait.
    std::function<void(const std::string& folder)> waiting;
    // Called on the thread that puts a file when the run cannot take turns with other runs
    // writing into folder (its path as OutputFolder::Open was given it), with why, in words:
    // an entry of another user's stands where the turn is kept, say. Once for each folder.
    std::function<void(const std::string& folder, const std::string& why)> cannotTakeTurns;
};

// Makes the signals (on Windows the console events: Ctrl+C, Ctrl+Break, closing the
// window) whose default action ends the program first remove the unfinished files of every
// output folder and then end the program as they would have; where the system lets such a
// signal go by (in the first process of a PID namespace), with the status 128 + its
// number. A signal the program was started ignoring stays ignored. A crash of the
// program's own (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP or SIGSYS raised by the system, an
// unhandled exception on Windows) removes them at once, even amid a step. Once per run,
// from the thread that starts the run, before any other thread is started and any file is
// written; later calls change nothing.
void Install(Hooks hooks);

}  // namespace signals_and_waits

}  // namespace tevigrab::output
