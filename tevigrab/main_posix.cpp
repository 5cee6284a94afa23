// TEVIGRAB's entry point on POSIX systems.
#include <csignal>

#include "tevigrab/tevigrab.h"

int main(int argc, char** argv) {
    // A write past the user's file size limit then fails like one on a full disk: that file
    // is reported and keeps its old bytes, and the walk goes on, instead of the run ending
    // with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    return tevigrab::Tevigrab(std::vector<std::string>(argv + 1, argv + argc));
}
