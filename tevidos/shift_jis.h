// Shift_JIS (code page 932: ASCII, JIS X 0201 half-width katakana and double-byte
// characters) decoded to UTF-8 with the system's own converter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tevidos {

namespace shift_jis {

// True when the system has a converter for code page 932.
bool IsAvailable();

// The UTF-8 form of text read as Shift_JIS. Each byte that does not decode (a lead byte
// without a valid second byte, a byte that is no character) becomes one '_', so the
// result takes as many columns (see Columns) as text has bytes.
std::string ToUtf8(std::string_view text);

// The terminal columns of UTF-8 text decoded from Shift_JIS: as many for each character
// as it has bytes in Shift_JIS, one for ASCII and the half-width katakana, two for every
// other character.
std::size_t Columns(std::string_view utf8);

// Text encoded in code page 932, and the first character of it that code page lacks.
struct Encoded {
    std::string bytes;        // valid only when unencodable is empty
    std::string unencodable;  // that character (UTF-8); empty when every character encodes
};

// UTF-8 text encoded in Shift_JIS, each character as the bytes that decode to it (see
// ToUtf8), so that the bytes read back give the text exactly.
Encoded FromUtf8(std::string_view utf8);

// The system's part: the UTF-8 form of bytes (one or two) read as code page 932, or
// nothing when the converter rejects them.
std::optional<std::string> DecodeCharacter(std::string_view bytes);

}  // namespace shift_jis

}  // namespace tevidos
