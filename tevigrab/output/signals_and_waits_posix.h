// The files under way on POSIX systems, one set for each output folder and so for each
// thread that writes, removed when a signal ends the program before they are whole or in
// their place (see signals_and_waits.h).
#pragma once

#include <string>

#include "common/file_identity.h"
#include "tevigrab/output/signals_and_waits.h"
#include "tevigrab/output/signals_and_waits_writers.h"

namespace tevigrab::output {

namespace signals_and_waits {

// What a recorded name stands for: one of each may be recorded at once.
enum class Slot {
    kNewFile,    // a new file being written under its own name
    kTemporary,  // a file under a temporary name: the new bytes, whole, before they take a
                 // file's place
    kTurn,       // the entry whose lock lets the run write into the folder
};

// The unfinished files of one output folder, names in the folder open as folder, known to
// the end of the run; used by the one thread that writes there. path is the folder's, as
// the interrupt hook names it.
class Writer {
  public:
    Writer(int folder, const std::string& path);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Records name (a file name the system accepted, so of at most NAME_MAX bytes), where
    // the program made file, as the file in slot to remove. It is removed only while the
    // name still holds that file: another program may have put one of its own there. Only
    // within a Step.
    void Record(Slot slot, const char* name, const common::FileIdentity& file);

    // Records name, where the program made the file open as descriptor, as the file in slot
    // to remove, as Record does; which file it is is asked of the descriptor only when it
    // is to be removed. Only within a Step, and only while the descriptor stays open: it is
    // forgotten in the step that closes it.
    void RecordOpen(Slot slot, const char* name, int descriptor);

    // Forgets the file recorded in slot: it is whole, in its place or gone. Only within a
    // Step.
    void Forget(Slot slot);

    // The file under way since the PutUnderWay began now holds its bytes under its name.
    // Only within a Step.
    void Landed();

  private:
    friend class Step;
    friend class PutUnderWay;
    WriterState* state;
};

}  // namespace signals_and_waits

}  // namespace tevigrab::output
