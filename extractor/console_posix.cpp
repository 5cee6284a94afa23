// Console output on POSIX systems, where the terminal takes UTF-8 as it is.
#include <cerrno>
#include <cstdio>

#include "console.h"

namespace console {

void PrintUserText(const std::string& text) { std::fputs(text.c_str(), stdout); }

// With SIGPIPE at its default the program ends at such a write; this is for a parent that
// had it ignored.
bool ReaderHasGone(int errorNumber) { return errorNumber == EPIPE; }

}  // namespace console
