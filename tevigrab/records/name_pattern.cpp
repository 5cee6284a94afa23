// The shell's matching of '*', '?' and "[...]", one character at a time, with the usual
// backtracking to the last '*' when a character does not match.
#include "name_pattern.h"

#include <cstddef>
#include <optional>
#include <string>

namespace {

// The characters of text: UTF-8 sequences, and every byte that starts none on its own
// (kept apart from every real character, above the code points).
std::u32string Characters(std::string_view text) {
    std::u32string characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC2 ? 2
                                                  : 0;
        bool whole = length > 0 && at + length <= text.size();
        char32_t character = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t i = 1; whole && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            whole = (next & 0xC0) == 0x80;
            character = character << 6 | (next & 0x3Fu);
        }
        if (!whole) {
            characters.push_back(0x110000 + lead);
            ++at;
        } else {
            characters.push_back(character);
            at += length;
        }
    }
    return characters;
}

char32_t Folded(char32_t character) {
    return character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
}

// Whether character is in the set that begins with '[' at pattern[at], and where the
// pattern goes on after its ']'; nothing when no ']' ends it, and the '[' stands for itself.
struct SetMatch {
    bool matches;
    std::size_t next;
};

std::optional<SetMatch> MatchSet(const std::u32string& pattern, std::size_t at,
                                 char32_t character) {
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated) ++i;
    const char32_t wanted = Folded(character);
    bool matches = false;
    // A ']' first in the set is one of its members.
    for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
        char32_t low = pattern[i];
        if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
        char32_t high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            i += 2;
            high = pattern[i];
            if (high == '\\' && i + 1 < pattern.size()) high = pattern[++i];
        }
        if (Folded(low) <= wanted && wanted <= Folded(high)) matches = true;
        ++i;
    }
    if (i >= pattern.size()) return std::nullopt;
    return SetMatch{matches != negated, i + 1};
}

}  // namespace

bool MatchesPattern(std::string_view patternText, std::string_view nameText) {
    const std::u32string pattern = Characters(patternText);
    const std::u32string name = Characters(nameText);
    std::size_t p = 0;
    std::size_t n = 0;
    // Where to go on when a character fails: the pattern after the last '*', which then
    // takes one more character of the name.
    std::optional<std::size_t> afterStar;
    std::size_t starTook = 0;
    while (n < name.size()) {
        std::optional<std::size_t> next;  // where the pattern goes on when name[n] matches
        if (p < pattern.size()) {
            const char32_t token = pattern[p];
            if (token == '*') {
                afterStar = ++p;
                starTook = n;
                continue;
            }
            const std::optional<SetMatch> set =
                token == '[' ? MatchSet(pattern, p, name[n]) : std::nullopt;
            if (token == '?') {
                next = p + 1;
            } else if (set) {
                if (set->matches) next = set->next;
            } else {
                const std::size_t escaped = token == '\\' && p + 1 < pattern.size() ? 1 : 0;
                if (Folded(pattern[p + escaped]) == Folded(name[n])) next = p + 1 + escaped;
            }
        }
        if (next) {
            p = *next;
            ++n;
        } else if (afterStar) {
            p = *afterStar;
            n = ++starTook;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}
