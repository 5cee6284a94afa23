// The case of the ASCII letters, the only letters whose case the programs compare without.
#pragma once

namespace ascii {

// c in upper case when it is one of a to z, else c as it is.
constexpr char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// c in lower case when it is one of A to Z, else c as it is.
constexpr char32_t Lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

}  // namespace ascii
