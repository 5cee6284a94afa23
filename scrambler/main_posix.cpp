// The KZ2_Flip entry function on POSIX systems: hands the command-line text to Main.
#include <string>

#include "modMain.h"

namespace {

// The arguments after the program's name joined by single spaces, as one command-line text.
std::string ArgumentText(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) { return Main(ArgumentText(argc, argv)); }
