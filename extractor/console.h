// Console output of texts the user typed, which may hold any characters.
#pragma once

#include <string>

namespace console {

// Prints text (UTF-8) on standard output so that it reads as the user gave it.
void PrintUserText(const std::string& text);

}  // namespace console
