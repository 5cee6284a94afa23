// TEVIGRAB's entry point on POSIX systems.
#include "tevigrab.h"

int main(int argc, char** argv) { return Tevigrab(std::vector<std::string>(argv + 1, argv + argc)); }
