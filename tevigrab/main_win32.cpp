// TEVIGRAB's entry point on Windows: Unicode arguments, "/?" for help, images dropped on it
// in Explorer, and a console window of its own held open until a key is pressed.
#include <conio.h>
#include <windows.h>

#include <cstdio>

#include "common/win32_text.h"
#include "tevigrab/explorer_start.h"
#include "tevigrab/messages.h"
#include "tevigrab/tevigrab.h"

namespace {

// True when the console exists for this program alone, as when Explorer starts it, and
// someone can press a key in it.
bool OwnsConsoleWindow() {
    DWORD processes[2];
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 &&
           GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(common::win32_text::Narrow(argv[i]));
    const tevigrab::StartedAs started = tevigrab::HowStarted(OwnsConsoleWindow(), arguments.size());
    int status = 0;
    switch (started) {
        case tevigrab::StartedAs::kImagesDropped:
            status = tevigrab::TevigrabForDroppedImages(arguments);
            break;
        case tevigrab::StartedAs::kDoubleClicked:
            status = tevigrab::TevigrabDoubleClicked();
            break;
        case tevigrab::StartedAs::kCommand:
            // The way Windows commands are asked for their help.
            if (!arguments.empty() && arguments[0] == "/?") arguments[0] = "--help";
            status = tevigrab::Tevigrab(arguments);
            break;
    }
    if (started != tevigrab::StartedAs::kCommand) {
        std::printf("\n%s\n", tevigrab::messages::PressAnyKeyText().c_str());
        std::fflush(stdout);
        _getch();
    }
    return status;
}
