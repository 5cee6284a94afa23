// The message boxes of a Windows program under wine: found on the X display, read and
// dismissed with xdotool, their texts taken from wine's message-box trace.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The WINEDEBUG setting under which wine writes the text of each box to standard error.
constexpr char kMessageBoxTrace[] = "-all,+msgbox";

// Dismisses, with Return, each message box that one process under wine shows on the X
// display in DISPLAY, and notes its title.
class MessageBoxDismisser {
  public:
    // Fails unless DISPLAY names a display. Every wine process of the suite needs the same
    // one: wine's desktop lives on the display of the first, and boxes on another display
    // stop working once the first is gone.
    MessageBoxDismisser();

    // Looks once for new boxes of the process processId; reads the title of each, focuses
    // it and presses Return.
    void Poll(int processId);

    // The boxes the process showed, each as its title and its text on a line of their own.
    // The texts are taken from the trace in err, which is removed from it.
    std::string Transcript(std::string& err) const;

  private:
    std::vector<std::string> windows;  // the boxes dismissed, by X window id
    std::vector<std::string> titles;   // their titles, in the same order
};

}  // namespace test_support
