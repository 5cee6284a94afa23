// The KZ2_Flip entry function on POSIX systems: hands the command-line text to Main.
#include <csignal>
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

int main(int argc, char** argv) {
    // A write-back past the user's file size limit then fails and gets the error message,
    // instead of ending the program without one.
    std::signal(SIGXFSZ, SIG_IGN);
    return Main(ArgumentText(argc, argv));
}
