// TEVIGRAB's entry point on Windows: Unicode arguments, "/?" for help, and a console window
// of its own held open until a key is pressed.
#include <conio.h>
#include <windows.h>

#include <cstdio>

#include "tevigrab.h"
#include "win32_text.h"

namespace {

// True when the console exists for this program alone, as when an image is dropped on it
// in Explorer, and someone can press a key in it.
bool OwnsConsoleWindow() {
    DWORD processes[2];
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 &&
           GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(win32_text::Narrow(argv[i]));
    // The way Windows commands are asked for their help.
    if (!arguments.empty() && arguments[0] == "/?") arguments[0] = "--help";
    const int status = Tevigrab(arguments);
    if (OwnsConsoleWindow()) {
        std::printf("\nPress any key to close this window.\n");
        std::fflush(stdout);
        _getch();
    }
    return status;
}
