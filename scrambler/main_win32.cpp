// The KZ2_Flip entry function on Windows: hands the raw command-line text after the
// program's name to Main.
#include <windows.h>

#include "common/win32_text.h"
#include "scrambler/command_line.h"
#include "scrambler/modMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The whole command line, not the one the runtime cut: the name is skipped by the
    // rule in command_line.h, which the tests check.
    return Main(scrambler::TextAfterProgramName(common::win32_text::Narrow(GetCommandLineW())));
}
