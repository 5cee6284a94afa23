// Shift_JIS characters decoded with the browser's TextDecoder("shift_jis"), which keeps 5Ch
// a backslash and 7Eh a tilde as code page 932 does.
#include <emscripten.h>

#include <unordered_map>

#include "tevidos/shift_jis.h"

namespace tevidos {

namespace shift_jis {
namespace {

// The UTF-8 form of count bytes read as Shift_JIS, written into utf8 (room bytes, the
// terminating NUL included); its length, or -1 when the decoder rejects them.
EM_JS(int, DecodeWithBrowser, (const char* bytes, int count, char* utf8, int room), {
    try {
        Module.shiftJis = Module.shiftJis || new TextDecoder("shift_jis", {fatal : true});
        const text = Module.shiftJis.decode(HEAPU8.subarray(bytes, bytes + count));
        if (lengthBytesUTF8(text) >= room) return -1;
        return stringToUTF8(text, utf8, room);
    } catch (error) {
        return -1;
    }
});

EM_JS(int, BrowserDecodes, (), {
    try {
        new TextDecoder("shift_jis");
        return 1;
    } catch (error) {
        return 0;
    }
});

}  // namespace

bool IsAvailable() { return BrowserDecodes() != 0; }

std::optional<std::string> DecodeCharacter(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > 2) return std::nullopt;
    // Each sequence is decoded by the browser once: a trip to its decoder costs more than the
    // rest of a name's reading, and the names of a volume repeat few characters.
    static std::unordered_map<unsigned, std::optional<std::string>> decoded;
    const auto byte = [bytes](std::size_t at) {
        return unsigned{static_cast<unsigned char>(bytes[at])};
    };
    const unsigned key = bytes.size() == 1 ? byte(0) : 0x10000u | byte(0) << 8 | byte(1);
    const auto known = decoded.find(key);
    if (known != decoded.end()) return known->second;
    char utf8[16];
    const int length = DecodeWithBrowser(bytes.data(), static_cast<int>(bytes.size()), utf8,
                                         static_cast<int>(sizeof utf8));
    std::optional<std::string> character;
    if (length >= 0) character = std::string(utf8, static_cast<std::size_t>(length));
    decoded.emplace(key, character);
    return character;
}

}  // namespace shift_jis

}  // namespace tevidos
