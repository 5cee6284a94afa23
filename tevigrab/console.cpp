// Text made for the standard streams, the same on every system.
#include "console.h"

namespace console {

void AppendText(std::string& made, std::string_view text) {
    for (const char c : text) {
        const bool control = (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F;
        made += control ? '_' : c;
    }
}

}  // namespace console
