// The KZ2_Flip entry function on POSIX systems: answers --help and --version as commands
// here do, and hands the command-line text to Main.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "generated/version.h"
#include "scrambler/modMain.h"

namespace {

constexpr char kUsage[] =
    "Usage: KZ2_Flip <archive.kz2>\n"
    "  Scrambles the directory at the end of a KZ2 archive in place: every entry not yet\n"
    "  scrambled has its bytes complemented, and the outcome is shown as a message. The\n"
    "  whole text after the program's name is the path, with every double quote removed;\n"
    "  a file named --help or --version is given as ./--help.\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "  Exit status: 0 the directory was written back (also when every entry was already\n"
    "  scrambled), 1 any other message.\n";

// The arguments after the program's name joined by single spaces, as one command-line text.
std::string JoinedArguments(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("KZ2_Flip %s\n", release::kVersion);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A write-back past the user's file size limit then fails and gets the error message,
    // instead of ending the program without one.
    std::signal(SIGXFSZ, SIG_IGN);
    return Main(JoinedArguments(argc, argv));
}
