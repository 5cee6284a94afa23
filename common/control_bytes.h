// The bytes that drive a terminal, and text without them, for every program that shows a
// name it did not make.
#pragma once

#include <algorithm>
#include <string>

namespace common {

// True for a control byte: below 0x20 (a line end too) and 0x7F.
constexpr bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The text with every control byte replaced by '_': for text in a code page, where bytes
// 80h to 9Fh are characters.
inline std::string WithoutControlBytes(std::string text) {
    std::replace_if(text.begin(), text.end(), IsControlByte, '_');
    return text;
}

}  // namespace common
