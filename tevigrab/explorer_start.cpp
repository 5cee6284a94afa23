// Explorer gives a program it starts a console of its own and, for a drop, the paths of the
// files dropped and nothing else.
#include "tevigrab/explorer_start.h"

namespace tevigrab {

StartedAs HowStarted(bool ownsConsoleWindow, std::size_t argumentCount) {
    if (!ownsConsoleWindow) return StartedAs::kCommand;
    return argumentCount == 0 ? StartedAs::kDoubleClicked : StartedAs::kImagesDropped;
}

}  // namespace tevigrab
