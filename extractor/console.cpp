// Names in columns and the final check of standard output, the same on every system.
#include "console.h"

#include <cerrno>
#include <cstdio>

namespace console {

void PrintName(const std::string& name, NameEncoding encoding) {
    if (encoding == NameEncoding::kShiftJis) {
        PrintUserText(name);
    } else {
        std::fputs(name.c_str(), stdout);
    }
}

void PrintPadded(const std::string& name, NameEncoding encoding, std::size_t columns) {
    PrintName(name, encoding);
    // A name already as wide as columns gets no spaces and is not cut.
    for (std::size_t used = NameColumns(name, encoding); used < columns; ++used) std::putchar(' ');
}

bool OutputFailed() { return std::ferror(stdout) != 0; }

OutputResult FinishOutput() {
    // Cleared so that an error left by an earlier call is not taken for the flush's own.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    OutputResult result;
    if (flushed && !OutputFailed()) return result;
    result.written = false;
    // When the flush succeeds but the stream's error flag is set, an earlier write failed and its
    // errno is lost: 0 reports a failure of unknown cause.
    result.errorNumber = flushed ? 0 : errno;
    result.brokenPipe = ReaderHasGone(result.errorNumber);
    return result;
}

}  // namespace console
