// UTF-8 read strictly: only the shortest form of each code point, no surrogates, nothing
// past U+10FFFF; every other byte is read on its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace common {

namespace utf8 {

// One character of a text, or one byte that begins no valid character.
struct Character {
    char32_t codePoint;  // the code point; for a byte on its own, that byte's value
    std::size_t length;  // the bytes it takes, 1 to 4
    bool valid;          // false for a byte on its own
};

// The character that begins at text[at] (at < text.size()).
Character Read(std::string_view text, std::size_t at);

// The number of characters in text, each byte on its own counting as one.
std::size_t Count(std::string_view text);

}  // namespace utf8

}  // namespace common
