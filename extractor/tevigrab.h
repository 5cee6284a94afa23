// The TEVIGRAB command, the same on every system; the entry point of each system calls it.
#pragma once

#include <string>
#include <vector>

// Runs TEVIGRAB with the arguments after the program name (UTF-8) and returns the exit
// status: 0 every selected file written whole, 1 a file missing or incomplete, bytes of a
// file or of the directory from damaged sectors, or the listing not written, 2 the run
// stopped before the directory.
int Tevigrab(const std::vector<std::string>& arguments);
