// The argument text of a desktop program: its command line with the program's name cut off.
#pragma once

#include <string>

namespace scrambler {

// The text after the program's name and the blanks (spaces and tabs) that follow it. The
// name runs from an opening double quote to the next one, or else to the first blank.
std::string TextAfterProgramName(const std::string& commandLine);

}  // namespace scrambler
