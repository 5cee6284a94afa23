// The standard streams on POSIX systems: names are bytes, text is UTF-8 as it stands, and
// every write is a write call.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "common/write_all_posix.h"
#include "tevidos/file_name.h"
#include "tevigrab/console.h"

namespace tevigrab {

namespace console {
namespace {

// What became of each stream's writes; plain stores, which a signal handler may make.
StreamResult results[2];

int DescriptorOf(Stream stream) {
    return stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

bool WriteAll(Stream stream, std::string_view bytes) {
    StreamResult& result = results[static_cast<int>(stream)];
    if (result.failed) return false;
    const common::SystemError error =
        common::WriteAll(DescriptorOf(stream), bytes.data(), bytes.size());
    if (!error) return true;
    result.failed = true;
    result.error = error;
    // With SIGPIPE at its default the program ends at such a write; this is for a parent
    // that had it ignored.
    result.readerGone = error.code == EPIPE;
    return false;
}

}  // namespace

void AppendName(std::string& made, Stream, const std::string& name, tevidos::NameEncoding) {
    made += tevidos::ControlFreeText(name);
}

bool WriteStreamText(Stream stream, std::string_view text) { return WriteAll(stream, text); }

bool IsTerminal(Stream stream) { return isatty(DescriptorOf(stream)) == 1; }

std::size_t TerminalColumns(Stream stream) {
    winsize size{};
    if (ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

common::SystemError WriteBytes(std::string_view bytes) {
    return WriteAll(Stream::kOutput, bytes) ? common::SystemError{}
                                            : ResultOf(Stream::kOutput).error;
}

StreamResult ResultOf(Stream stream) { return results[static_cast<int>(stream)]; }

bool NamesAreBytes() { return true; }

}  // namespace console

}  // namespace tevigrab
