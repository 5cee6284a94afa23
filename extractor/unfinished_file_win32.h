// The file being written on Windows, removed when Ctrl+C, Ctrl+Break or closing the console
// window ends the program before it is whole.
#pragma once

#include <string>

namespace unfinished_file {

// Makes those console events first remove the recorded file and then end the program as
// the system's own handler would.
void Install();

// Keeps the console handler, which runs on a thread of its own, waiting while it lives,
// so that a step which makes, moves or removes a file and records so here is never cut
// in two. An event waits no longer than that step.
class EventsHeld {
  public:
    EventsHeld();
    ~EventsHeld();
    EventsHeld(const EventsHeld&) = delete;
    EventsHeld& operator=(const EventsHeld&) = delete;
};

// Records the file at path as the file to remove; while it is open, its handle must let
// others delete it (FILE_SHARE_DELETE). Only with events held.
void Record(const std::wstring& path);

// Forgets the recorded file: it is whole, in its place or gone. Only with events held.
void Forget();

}  // namespace unfinished_file
