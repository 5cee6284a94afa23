// The one UTF-8 reader of the programs, by the table of well-formed byte sequences.
#include "common/utf8.h"

namespace common {

namespace utf8 {

Character Read(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const Character alone{lead, 1, false};
    if (lead < 0x80) return {lead, 1, true};
    // The second byte's range is what excludes overlong forms, surrogates and code points
    // past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return alone;
    }
    if (text.size() - at < length) return alone;
    char32_t codePoint = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return alone;
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    return {codePoint, length, true};
}

std::size_t Count(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); at += Read(text, at).length) ++characters;
    return characters;
}

}  // namespace utf8

}  // namespace common
