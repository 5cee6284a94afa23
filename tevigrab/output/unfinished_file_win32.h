// The file being written on Windows, removed when Ctrl+C, Ctrl+Break, closing the console
// window or a crash ends the program before it is whole.
#pragma once

#include <string>

#include "file_identity.h"
#include "system_error.h"

namespace unfinished_file {

// Makes those console events and an unhandled exception first remove the recorded file
// and then end the program as the system would. Once is enough; later calls do nothing.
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

// Records the file at path, where the program made file, as the file to remove; while it
// is open, its handle must let others delete it (FILE_SHARE_DELETE). Only with events held.
void Record(const std::wstring& path, const FileIdentity& file);

// Forgets the recorded file: it is whole, in its place or gone. Only with events held.
void Forget();

// Removes the entry at path if it is file, through a handle to that very file, so that
// nothing another program put there meanwhile is removed; the error when that fails, none
// when it is removed or not there.
SystemError RemoveIfHolds(const std::wstring& path, const FileIdentity& file);

}  // namespace unfinished_file
