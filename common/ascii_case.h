// The case of the ASCII letters, the only letters whose case the programs compare without.
#pragma once

#include <algorithm>
#include <string_view>

namespace common {

namespace ascii {

// c in upper case when it is one of a to z, else c as it is.
constexpr char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// c in lower case when it is one of A to Z, else c as it is.
constexpr char32_t Lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when text ends in ending, ASCII letters compared without case.
inline bool EndsWith(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::string_view end = text.substr(text.size() - ending.size());
    return std::equal(end.begin(), end.end(), ending.begin(), ending.end(),
                      [](char a, char b) { return Upper(a) == Upper(b); });
}

}  // namespace ascii

}  // namespace common
