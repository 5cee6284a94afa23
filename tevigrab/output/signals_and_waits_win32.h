// The files under way on Windows, one for each output folder and so for each thread that
// writes, removed when Ctrl+C, Ctrl+Break, closing the console window or a crash ends the
// program before they are whole (see signals_and_waits.h).
#pragma once

#include <string>

#include "common/file_identity.h"
#include "common/system_error.h"
#include "tevigrab/output/signals_and_waits.h"
#include "tevigrab/output/signals_and_waits_writers.h"

namespace tevigrab::output {

namespace signals_and_waits {

// The unfinished file of one output folder, known to the end of the run; used by the one
// thread that writes there. path is the folder's, as the interrupt hook names it.
class Writer {
  public:
    explicit Writer(const std::string& path);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Records the file at path, where the program made file, as the file to remove; while
    // it is open, its handle must let others delete it (FILE_SHARE_DELETE). Only within a
    // Step.
    void Record(const std::wstring& path, const common::FileIdentity& file);

    // Forgets the recorded file: it is whole, in its place or gone. Only within a Step.
    void Forget();

    // The file under way since the PutUnderWay began now holds its bytes under its name.
    // Only within a Step.
    void Landed();

  private:
    friend class Step;
    friend class PutUnderWay;
    WriterState* state;
};

// Removes the entry at path if it is file, through a handle to that very file, so that
// nothing another program put there meanwhile is removed; the error when that fails, none
// when it is removed or not there. With another, tells whether another file stands there.
common::SystemError RemoveIfHolds(const std::wstring& path, const common::FileIdentity& file,
                                  bool* another = nullptr);

}  // namespace signals_and_waits

}  // namespace tevigrab::output
