// Console output on POSIX systems, where the terminal takes UTF-8 as it is.
#include <cstdio>

#include "console.h"

namespace console {

void PrintUserText(const std::string& text) { std::fputs(text.c_str(), stdout); }

}  // namespace console
