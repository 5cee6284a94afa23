// Console output on Windows: a console window shows any character through WriteConsoleW;
// a pipe or file gets UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console.h"
#include "win32_text.h"

namespace console {

void PrintUserText(const std::string& text) {
    std::FILE* const stream = Report();
    const HANDLE output = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) {
        std::fputs(text.c_str(), stream);
        return;
    }
    // What printf holds must reach the window first.
    std::fflush(stream);
    const std::wstring wide = win32_text::Widen(text);
    DWORD written = 0;
    WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

bool ReaderHasGone(int) {
    // The C runtime gives EINVAL for a write to a pipe without a reader, and the reason is
    // gone by the final flush: printf writes at once. A write to a pipe waits for room and
    // fails for no other cause.
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
}

void UseBinaryOutput() { _setmode(_fileno(stdout), _O_BINARY); }

bool NamesAreBytes() { return false; }

}  // namespace console
