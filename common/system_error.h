// Errors as the system reports them, and their text in the system's own words.
#pragma once

#include <string>

namespace common {

// An error code as the system gives it: errno on POSIX systems, GetLastError() on Windows;
// 0 for none.
struct SystemError {
    unsigned long code = 0;

    explicit operator bool() const { return code != 0; }
};

// The error that the last failed system call of this thread left.
SystemError LastSystemError();

// The system's description of the error (UTF-8, one line, no line end), as its own tools
// word it: strerror on POSIX systems, FormatMessageW in the system's language on Windows.
std::string DescribeSystemError(SystemError error);

}  // namespace common
