// How TEVIGRAB.exe was started: from a command prompt, a script or a pipe, or from Windows
// Explorer, where it has a console window of its own.
#pragma once

#include <cstddef>

namespace tevigrab {

enum class StartedAs {
    kCommand,        // from a console that others share: the arguments are a command line
    kImagesDropped,  // from Explorer with arguments: images dropped on it
    kDoubleClicked,  // from Explorer without arguments
};

// How the program was started, given whether its console window is its own and how many
// arguments it was given.
StartedAs HowStarted(bool ownsConsoleWindow, std::size_t argumentCount);

}  // namespace tevigrab
