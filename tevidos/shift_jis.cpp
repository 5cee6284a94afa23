// Shift_JIS decoding one character at a time, so that the replacement of bytes that do
// not decode is the same on every system.
#include "tevidos/shift_jis.h"

#include <unordered_map>

#include "common/utf8.h"

namespace tevidos {

namespace shift_jis {
namespace {

constexpr char32_t kNoCodePoint = 0xFFFFFFFF;

// The one code point utf8 holds, or kNoCodePoint when it holds none or several.
char32_t OnlyCodePoint(std::string_view utf8) {
    if (utf8.empty()) return kNoCodePoint;
    const common::utf8::Character character = common::utf8::Read(utf8, 0);
    return character.valid && character.length == utf8.size() ? character.codePoint : kNoCodePoint;
}

// The characters code page 932 stores in one byte: ASCII and the half-width katakana.
bool IsSingleByteCharacter(char32_t codePoint) {
    return codePoint < 0x80 || (codePoint >= 0xFF61 && codePoint <= 0xFF9F);
}

// A character decoded, with the number of bytes it takes in Shift_JIS.
struct Character {
    std::string utf8;
    std::size_t bytes;
};

// The character that starts at text[at]; nothing when the byte there does not decode.
std::optional<Character> CharacterAt(std::string_view text, std::size_t at) {
    // Converters differ on the few single bytes outside ASCII and the katakana (80h, A0h,
    // FDh-FFh): those decode nowhere, so that a name reads the same on every system and
    // keeps its width.
    const std::optional<std::string> single = DecodeCharacter(text.substr(at, 1));
    if (single && IsSingleByteCharacter(OnlyCodePoint(*single))) return Character{*single, 1};
    if (at + 1 >= text.size()) return std::nullopt;
    const std::optional<std::string> pair = DecodeCharacter(text.substr(at, 2));
    if (!pair) return std::nullopt;
    // A converter may take two bytes as two characters, which is no double-byte character.
    const char32_t codePoint = OnlyCodePoint(*pair);
    if (codePoint == kNoCodePoint || IsSingleByteCharacter(codePoint)) return std::nullopt;
    return Character{*pair, 2};
}

// Every character code page 932 holds, by code point, with the bytes that decode to it: made
// by decoding every single byte and every pair of a lead and a trail byte, so that encoding is
// the very inverse of the decoding names are read with. The first pair of several that
// decode to one character (the duplicates of the NEC and IBM extensions) is kept.
std::unordered_map<char32_t, std::string> MakeEncodingTable() {
    std::unordered_map<char32_t, std::string> table;
    const auto add = [&table](const std::string& bytes) {
        const std::optional<Character> character = CharacterAt(bytes, 0);
        if (character && character->bytes == bytes.size()) {
            table.emplace(OnlyCodePoint(character->utf8), bytes);
        }
    };
    for (unsigned lead = 0; lead <= 0xFF; ++lead) {
        add(std::string(1, static_cast<char>(lead)));
        const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
        for (unsigned trail = 0x40; isLead && trail <= 0xFC; ++trail) {
            if (trail != 0x7F) add({static_cast<char>(lead), static_cast<char>(trail)});
        }
    }
    return table;
}

}  // namespace

Encoded FromUtf8(std::string_view utf8) {
    static const std::unordered_map<char32_t, std::string> table = MakeEncodingTable();
    Encoded encoded;
    for (std::size_t at = 0; at < utf8.size();) {
        const common::utf8::Character character = common::utf8::Read(utf8, at);
        const auto found = character.valid ? table.find(character.codePoint) : table.end();
        if (found == table.end()) {
            encoded.unencodable = std::string(utf8.substr(at, character.length));
            return encoded;
        }
        encoded.bytes += found->second;
        at += character.length;
    }
    return encoded;
}

std::string ToUtf8(std::string_view text) {
    std::string decoded;
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<Character> character = CharacterAt(text, at);
        if (character) {
            decoded += character->utf8;
            at += character->bytes;
        } else {
            // The next byte starts afresh: a lead byte costs only itself.
            decoded += '_';
            at += 1;
        }
    }
    return decoded;
}

std::size_t Columns(std::string_view utf8) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const common::utf8::Character character = common::utf8::Read(utf8, at);
        columns += character.valid && IsSingleByteCharacter(character.codePoint) ? 1u : 2u;
        at += character.length;
    }
    return columns;
}

}  // namespace shift_jis

}  // namespace tevidos
