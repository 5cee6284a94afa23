// Text made for the standard streams, the same on every system.
#include "console.h"

#include "file_name.h"

namespace console {

void AppendText(std::string& made, std::string_view text) {
    made += ControlFreeText(std::string(text));
}

}  // namespace console
