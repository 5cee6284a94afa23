// Names in columns, the report's stream, and the final check of standard output, the same
// on every system.
#include "console.h"

#include <cerrno>

namespace console {
namespace {

std::FILE* reportStream = nullptr;  // null: standard output

}  // namespace

void ReportToStandardError() { reportStream = stderr; }

std::FILE* Report() { return reportStream != nullptr ? reportStream : stdout; }

void PrintName(const std::string& name, NameEncoding encoding) {
    if (encoding == NameEncoding::kShiftJis) {
        PrintUserText(name);
    } else {
        std::fputs(name.c_str(), Report());
    }
}

void PrintPadded(const std::string& name, NameEncoding encoding, std::size_t columns) {
    PrintName(name, encoding);
    for (std::size_t used = NameColumns(name, encoding); used < columns; ++used) {
        std::fputc(' ', Report());
    }
}

bool ReportFailed() { return std::ferror(Report()) != 0; }

OutputResult FinishOutput() {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    OutputResult result;
    if (flushed && std::ferror(stdout) == 0) return result;
    result.written = false;
    result.errorNumber = flushed ? 0 : errno;
    result.brokenPipe = ReaderHasGone(result.errorNumber);
    return result;
}

}  // namespace console
