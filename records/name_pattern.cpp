// The shell's matching of '*', '?' and "[...]", one character at a time, with the usual
// backtracking to the last '*' when a character does not match. The pattern is read into
// its parts once, so that its sets are found once, not at every character of a name.
#include "records/name_pattern.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/ascii_case.h"
#include "common/utf8.h"

namespace records {

namespace {

// Where the bytes of no character are counted, after every code point.
constexpr char32_t kAfterTheCodePoints = 0x110000;

// The characters of text: its code points, and every byte that begins no valid character
// on its own, kept apart from every code point.
std::u32string Characters(std::string_view text) {
    std::u32string characters;
    for (std::size_t at = 0; at < text.size();) {
        const common::utf8::Character character = common::utf8::Read(text, at);
        characters.push_back(character.valid ? character.codePoint
                                             : kAfterTheCodePoints + character.codePoint);
        at += character.length;
    }
    return characters;
}

// A character as written, or its other case: what a name's character matches.
bool SameLetter(char32_t written, char32_t character) {
    return written == character || written == common::ascii::Upper(character) ||
           written == common::ascii::Lower(character);
}

}  // namespace

bool NamePattern::Part::Matches(char32_t c) const {
    switch (kind) {
        case Kind::kCharacter:
            return SameLetter(character, c);
        case Kind::kAny:
        case Kind::kStar:
            return true;
        case Kind::kSet:
            break;
    }
    // The character or its other case lies between the bounds as written; a byte of no
    // character only between two such bytes, a code point only between two code points.
    const auto lone = [](char32_t of) { return of >= kAfterTheCodePoints; };
    bool inSet = false;
    for (const Range& range : ranges) {
        if (lone(range.low) != lone(c) || lone(range.high) != lone(c)) continue;
        for (const char32_t form : {c, common::ascii::Upper(c), common::ascii::Lower(c)}) {
            inSet = inSet || (range.low <= form && form <= range.high);
        }
    }
    return inSet != negated;
}

namespace {

using Part = NamePattern::Part;

// The set that begins with '[' at pattern[at], and where the pattern goes on after its ']';
// nothing when no ']' closes it.
std::optional<std::pair<Part, std::size_t>> ReadSet(const std::u32string& pattern, std::size_t at) {
    Part set;
    set.kind = Part::Kind::kSet;
    std::size_t i = at + 1;
    set.negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (set.negated) ++i;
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
        set.ranges.push_back({low, high});
        ++i;
    }
    if (i >= pattern.size()) return std::nullopt;
    return std::make_pair(std::move(set), i + 1);
}

std::vector<Part> ReadPattern(const std::u32string& pattern) {
    std::vector<Part> parts;
    // No ']' closes a set after a '[' that none closes, so one unclosed '[' makes every
    // later '[' a plain character, and the pattern is read in one pass.
    bool setsClose = true;
    for (std::size_t at = 0; at < pattern.size();) {
        Part part;
        if (pattern[at] == '*') {
            part.kind = Part::Kind::kStar;
        } else if (pattern[at] == '?') {
            part.kind = Part::Kind::kAny;
        } else if (pattern[at] == '[' && setsClose) {
            std::optional<std::pair<Part, std::size_t>> set = ReadSet(pattern, at);
            if (set) {
                parts.push_back(std::move(set->first));
                at = set->second;
                continue;
            }
            setsClose = false;
            part.character = '[';
        } else {
            if (pattern[at] == '\\' && at + 1 < pattern.size()) ++at;
            part.character = pattern[at];
        }
        parts.push_back(std::move(part));
        ++at;
    }
    return parts;
}

}  // namespace

NamePattern::NamePattern(std::string_view pattern) : parts(ReadPattern(Characters(pattern))) {}

bool NamePattern::Matches(std::string_view nameText) const {
    const std::vector<Part>& pattern = parts;
    const std::u32string name = Characters(nameText);
    std::size_t p = 0;
    std::size_t n = 0;
    // Where to go on when a character fails: the pattern after the last '*', which then
    // takes one more character of the name.
    std::optional<std::size_t> afterStar;
    std::size_t starTook = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p].kind == Part::Kind::kStar) {
            afterStar = ++p;
            starTook = n;
        } else if (p < pattern.size() && pattern[p].Matches(name[n])) {
            ++p;
            ++n;
        } else if (afterStar) {
            p = *afterStar;
            n = ++starTook;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == Part::Kind::kStar) ++p;
    return p == pattern.size();
}

}  // namespace records
