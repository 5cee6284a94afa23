// The TEVIGRAB command, the same on every system; the entry point of each system calls it.
#pragma once

#include <string>
#include <vector>

namespace tevigrab {

// Runs TEVIGRAB with the arguments after the program name (UTF-8) and returns the exit
// status: 0 every selected file written whole, 1 a file missing or incomplete, bytes of a
// file or of the directory from damaged sectors, a file not written, nothing matching what
// was asked, or the listing not written, 2 the run stopped before the directory.
int Tevigrab(const std::vector<std::string>& arguments);

// Runs TEVIGRAB as for images dropped on it (or on a shortcut to it) in Windows Explorer:
// the arguments are the shortcut's options, if any, and the images; every image extracted
// into a folder of its own beside it (-x), with every volume's folder named in full.
int TevigrabForDroppedImages(const std::vector<std::string>& arguments);

// Shows what a double click on TEVIGRAB.exe can show: the help, and how dropping images on
// it works.
int TevigrabDoubleClicked();

}  // namespace tevigrab
