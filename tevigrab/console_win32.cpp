// The standard streams on Windows: a console window is given UTF-16 through WriteConsoleW,
// so that it shows any character; a pipe or a file gets UTF-8 with lines ending in CR LF,
// and names as their bytes in the system's code page.
#include <windows.h>

#include <algorithm>

#include "common/control_bytes.h"
#include "common/win32_text.h"
#include "common/write_all_win32.h"
#include "tevidos/file_name.h"
#include "tevigrab/console.h"

namespace tevigrab {

namespace console {
namespace {

StreamResult results[2];

HANDLE HandleOf(Stream stream) {
    return GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(Stream stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

// Notes the failure of a write to stream, for error.
bool Failed(Stream stream, common::SystemError error) {
    StreamResult& result = results[static_cast<int>(stream)];
    result.failed = true;
    result.error = error;
    // A pipe whose reader has gone, while it closes and after.
    result.readerGone = result.error.code == ERROR_NO_DATA ||
                        result.error.code == ERROR_BROKEN_PIPE ||
                        result.error.code == ERROR_PIPE_NOT_CONNECTED;
    return false;
}

bool WriteAll(Stream stream, std::string_view bytes) {
    const common::SystemError error =
        common::WriteAll(HandleOf(stream), bytes.data(), bytes.size());
    return !error || Failed(stream, error);
}

}  // namespace

void AppendName(std::string& made, Stream stream, const std::string& name,
                tevidos::NameEncoding encoding) {
    // A console window is given text: a stored name is read in the code page, as the file
    // made of it is named. Elsewhere a stored name stays in the code page, where bytes 80h
    // to 9Fh are characters.
    if (IsConsole(stream)) {
        made += tevidos::ControlFreeText(tevidos::NameAsText(name, encoding));
    } else {
        made += encoding == tevidos::NameEncoding::kShiftJis ? tevidos::ControlFreeText(name)
                                                             : common::WithoutControlBytes(name);
    }
}

bool WriteStreamText(Stream stream, std::string_view text) {
    if (results[static_cast<int>(stream)].failed) return false;
    if (IsConsole(stream)) {
        const std::wstring wide = common::win32_text::Widen(std::string(text));
        for (std::size_t done = 0; done < wide.size();) {
            const auto asked = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
            DWORD wrote = 0;
            if (!WriteConsoleW(HandleOf(stream), wide.data() + done, asked, &wrote, nullptr) ||
                wrote == 0) {
                return Failed(stream, common::LastSystemError());
            }
            done += wrote;
        }
        return true;
    }
    std::string lines;
    lines.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    return WriteAll(stream, lines);
}

common::SystemError WriteBytes(std::string_view bytes) {
    if (results[0].failed || !WriteAll(Stream::kOutput, bytes)) return results[0].error;
    return {};
}

StreamResult ResultOf(Stream stream) { return results[static_cast<int>(stream)]; }

bool NamesAreBytes() { return false; }

bool IsTerminal(Stream stream) { return IsConsole(stream); }

std::size_t TerminalColumns(Stream stream) {
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (!GetConsoleScreenBufferInfo(HandleOf(stream), &information)) return 0;
    return static_cast<std::size_t>(information.srWindow.Right - information.srWindow.Left + 1);
}

}  // namespace console

}  // namespace tevigrab
