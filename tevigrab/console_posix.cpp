// Console output on POSIX systems, where the terminal takes UTF-8 as it is and names are
// bytes.
#include <cerrno>
#include <cstdio>

#include "console.h"

namespace console {

void PrintUserText(const std::string& text) { std::fputs(text.c_str(), Report()); }

// With SIGPIPE at its default the program ends at such a write; this is for a parent that
// had it ignored.
bool ReaderHasGone(int errorNumber) { return errorNumber == EPIPE; }

// Bytes are bytes here.
void UseBinaryOutput() {}

bool NamesAreBytes() { return true; }

}  // namespace console
