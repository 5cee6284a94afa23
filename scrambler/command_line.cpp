// The program's name skipped by the quoting rule that Windows applies to desktop programs.
#include "scrambler/command_line.h"

namespace scrambler {

std::string TextAfterProgramName(const std::string& commandLine) {
    constexpr char kBlanks[] = " \t";
    std::string::size_type end = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        // A name whose closing quote is missing runs to the end of the line.
        end = commandLine.find('"', 1);
        end = end == std::string::npos ? commandLine.size() : end + 1;
    } else {
        end = commandLine.find_first_of(kBlanks);
        if (end == std::string::npos) end = commandLine.size();
    }
    const std::string::size_type start = commandLine.find_first_not_of(kBlanks, end);
    return start == std::string::npos ? std::string() : commandLine.substr(start);
}

}  // namespace scrambler
