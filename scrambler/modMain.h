// Main: the whole KZ2_Flip run, the same on every system.
#pragma once

#include <string>

// Scrambles the directory of the KZ2 archive named by argumentText (the raw command-line
// text after the program's name) and reports the outcome in one message box. Returns the
// exit status: 0 after the finished message, 1 after any other.
int Main(const std::string& argumentText);
