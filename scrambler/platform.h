// What KZ2_Flip asks of the system: a message box and one archive file. The argument
// text reaches Main from each system's entry function (main_posix.cpp, main_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/system_error.h"

namespace scrambler {

namespace platform {

// Shows text under title in a modal box with a single OK button; returns once it is
// dismissed. Both are UTF-8.
void ShowMessage(const std::string& text, const std::string& title);

// Says why the run failed, apart from the message, where the program has a console to say
// it in (POSIX systems: "KZ2_Flip: PATH: REASON" on standard error); elsewhere nothing.
// path may be empty, reason is UTF-8.
void ExplainFailure(const std::string& path, const std::string& reason);

// How an attempt to open a file ended.
enum class OpenResult {
    kOpened,   // the file is open for reading and writing
    kMissing,  // the path names no existing file; nothing was created
    kFailed,   // the file exists (or the path is no name at all) but cannot be opened
};

// One existing file open for binary reading and writing at 64-bit offsets; closed, without
// a check, when it goes out of scope while still open.
class File {
  public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the existing file at path (UTF-8) for reading and writing; never creates one.
    OpenResult Open(const std::string& path);

    // Reads up to size bytes at offset into buffer: the count read, fewer than size only at
    // the end of the file; nothing when the read fails.
    std::optional<std::size_t> ReadAt(std::int64_t offset, std::uint8_t* buffer, std::size_t size);

    // Writes the size bytes at data at offset; false unless all of them were written.
    bool WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size);

    // The file's length in bytes; nothing when it cannot be queried.
    std::optional<std::int64_t> Length();

    // Puts what was written on the storage device and closes the file; false when either
    // fails.
    bool Close();

    // Why the last of the calls above that failed did; none when the system gave no reason.
    common::SystemError LastError() const { return error; }

  private:
    // Notes the system's reason for the call that failed, and returns failed.
    template <typename Failed>
    Failed Failing(Failed failed) {
        error = common::LastSystemError();
        return failed;
    }

    // A file descriptor on POSIX, a HANDLE on Windows; -1 (INVALID_HANDLE_VALUE) when none.
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle = kNoHandle;
    common::SystemError error;
};

}  // namespace platform

}  // namespace scrambler
