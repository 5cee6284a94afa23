// The shell's patterns for file names: '*', '?', sets, escapes, ASCII case, and characters
// of more than one byte.
#include "records/name_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/case_name.h"

namespace {

struct PatternCase {
    const char* what;
    std::string pattern;
    std::string name;
    bool matches;
};

void PrintTo(const PatternCase& testCase, std::ostream* os) { *os << testCase.what; }

class Pattern : public testing::TestWithParam<PatternCase> {};

TEST_P(Pattern, MatchesAsTheShellDoes) {
    EXPECT_EQ(records::NamePattern(GetParam().pattern).Matches(GetParam().name), GetParam().matches)
        << GetParam().pattern << " against " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern,
    testing::Values(
        PatternCase{"whole name", "README.TXT", "README.TXT", true},
        PatternCase{"letters without regard to case", "readme.txt", "README.TXT", true},
        PatternCase{"a name only in part", "README", "README.TXT", false},
        PatternCase{"star for any run", "*.BAS", "HELLO.BAS", true},
        PatternCase{"star for nothing", "HELLO*.BAS", "HELLO.BAS", true},
        PatternCase{"star not across what follows", "*.BAS", "HELLO.BAT", false},
        PatternCase{"star that must give back", "*A*B", "AAB", true},
        PatternCase{"two stars", "*L*.*", "HELLO.BAS", true},
        PatternCase{"question mark for one character", "HELL?.BAS", "HELLO.BAS", true},
        PatternCase{"question mark for no character", "HELLO?.BAS", "HELLO.BAS", false},
        PatternCase{"range", "[A-C]*", "BASIC.BAS", true},
        PatternCase{"range without regard to case", "[a-c]*", "BASIC.BAS", true},
        PatternCase{"outside the range", "[A-C]*", "DATA.BIN", false},
        PatternCase{"negated set with an exclamation mark", "[!A]*", "DATA.BIN", true},
        PatternCase{"negated set with a caret", "[^D]*", "DATA.BIN", false},
        PatternCase{"closing bracket first in a set", "[]A]*", "]X", true},
        PatternCase{"dash last in a set", "[A-]X", "-X", true},
        PatternCase{"set never closed stands for itself", "[A", "[A", true},
        PatternCase{"escaped star stands for itself", "A\\*", "A*", true},
        PatternCase{"escaped star is no star", "A\\*", "AB", false},
        PatternCase{"name without extension keeps its dot", "README.", "README.", true},
        PatternCase{"question mark for one katakana of three bytes", "?.TXT", "ｱ.TXT", true},
        PatternCase{"star over double-byte characters", "ソ*", "ソ表.DAT", true},
        PatternCase{"other letters are not folded", "ä", "Ä", false},
        PatternCase{"a byte of no character is one", "?.TXT", "\x83.TXT", true},
        PatternCase{"empty pattern matches the empty name only", "", "A", false},
        // A byte that begins no valid, shortest UTF-8 sequence is a character of
        // its own, as is every byte of such a sequence.
        PatternCase{"overlong star is no star", "\xE0\x80\xAA", "README.TXT", false},
        PatternCase{"overlong star is three characters", "\xE0\x80\xAA", "\xE0\x80\xAA", true},
        PatternCase{"overlong letter is no letter",
                    "\xC1\x92"
                    "EADME.TXT",
                    "README.TXT", false},
        PatternCase{"past U+10FFFF is no lone byte of a name", "\xF4\x90\x82\x83.TXT", "\x83.TXT",
                    false},
        PatternCase{"past U+10FFFF is four bytes", "????.TXT", "\xF4\x90\x82\x83.TXT", true},
        PatternCase{"surrogate is three bytes", "???", "\xED\xA0\x80", true},
        PatternCase{"surrogate is no one character", "?", "\xED\xA0\x80", false},
        PatternCase{"cut-off sequence is its bytes", "??", "\xE3\x82", true},
        PatternCase{"lone byte in a set", "[\x83]", "\x83", true},
        PatternCase{"range of lone bytes", "[\x80-\xFF]", "\x83", true},
        PatternCase{"range of lone bytes takes no character", "[\x80-\xFF]", "ソ", false},
        // Bytes of no character and code points have no order between them.
        PatternCase{"range from a letter to a lone byte takes no lone byte", "[a-\xFF]", "\x83",
                    false},
        PatternCase{"range from a letter to a lone byte takes no letter", "[a-\xFF]", "b", false},
        PatternCase{"negated range from a lone byte to a letter takes all", "[!\x83-z]", "\x90",
                    true},
        // A range takes a letter when the letter or its other case lies between
        // the bounds as written.
        PatternCase{"range of lower case and more takes upper case", "[`-z]*", "CAT.TXT", true},
        PatternCase{"range from a past the letters", "[a-~]*", "_A.TXT", false},
        PatternCase{"range from a past the letters takes a tilde", "[a-~]*", "~A.TXT", true},
        PatternCase{"range across both cases takes what lies between", "[A-z]", "_", true},
        PatternCase{"range between the cases", "[Z-a]", "_", true},
        PatternCase{"range between the cases takes its letters", "[Z-a]", "z", true},
        PatternCase{"range between the cases takes no other letter", "[Z-a]", "b", false},
        PatternCase{"negated range of lower case", "[!a-z]*", "CAT.TXT", false},
        // An unclosed '[' stands for itself; what follows it keeps its meaning.
        PatternCase{"unclosed set with a star after it", "[*", "[ABC", true},
        PatternCase{"brackets in a set", "[[[A]", "A", true},
        PatternCase{"unclosed sets one after another", "[A[B", "[A[B", true}),
    test_support::ByWhat());

// A second matcher, plain and slow, for the random test: every character decoded by trying
// each length and keeping the one whose shortest encoding it is, every set read afresh
// wherever it stands, and every way of matching tried.
namespace plain {

// A character: a code point, or (valid false) a byte of no character.
struct Character {
    bool valid;
    char32_t value;
    bool operator==(const Character& other) const {
        return valid == other.valid && value == other.value;
    }
};

std::size_t ShortestLength(char32_t codePoint) {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

std::vector<Character> Characters(std::string_view text) {
    std::vector<Character> characters;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t taken = 0;
        for (std::size_t length = 1; length <= 4 && at + length <= text.size(); ++length) {
            const auto lead = static_cast<unsigned char>(text[at]);
            const unsigned leadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
            const unsigned leadMasks[] = {0x80, 0xE0, 0xF0, 0xF8};
            if ((lead & leadMasks[length - 1]) != leadMarks[length - 1]) continue;
            char32_t codePoint = lead & ~leadMasks[length - 1] & 0xFF;
            bool continues = true;
            for (std::size_t i = 1; i < length; ++i) {
                const auto next = static_cast<unsigned char>(text[at + i]);
                continues = continues && (next & 0xC0) == 0x80;
                codePoint = codePoint << 6 | (next & 0x3F);
            }
            const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
            if (continues && !surrogate && codePoint <= 0x10FFFF &&
                ShortestLength(codePoint) == length) {
                characters.push_back({true, codePoint});
                taken = length;
                break;
            }
        }
        if (taken == 0) {
            characters.push_back({false, static_cast<unsigned char>(text[at])});
            taken = 1;
        }
        at += taken;
    }
    return characters;
}

bool Is(const Character& c, char ascii) { return c.valid && c.value == char32_t(ascii); }

// The character in both ASCII cases (the same twice when it has no other).
std::pair<Character, Character> Cases(Character c) {
    if (!c.valid) return {c, c};
    if (c.value >= 'a' && c.value <= 'z') return {c, {true, c.value - 32}};
    if (c.value >= 'A' && c.value <= 'Z') return {c, {true, c.value + 32}};
    return {c, c};
}

// Bytes of no character lie between bounds of their kind only, as code points do.
bool Between(const Character& low, const Character& c, const Character& high) {
    return low.valid == c.valid && high.valid == c.valid && low.value <= c.value &&
           c.value <= high.value;
}

// Where the set that begins at p ends (after its ']'), or 0 when it is not closed; with
// whether c is in it.
std::size_t SetEnd(const std::vector<Character>& pattern, std::size_t p, const Character& c,
                   bool& in) {
    std::size_t i = p + 1;
    const bool negated = i < pattern.size() && (Is(pattern[i], '!') || Is(pattern[i], '^'));
    if (negated) ++i;
    in = false;
    bool first = true;
    while (i < pattern.size()) {
        if (!first && Is(pattern[i], ']')) {
            in = in != negated;
            return i + 1;
        }
        first = false;
        Character low = pattern[i];
        if (Is(low, '\\') && i + 1 < pattern.size()) low = pattern[++i];
        Character high = low;
        if (i + 2 < pattern.size() && Is(pattern[i + 1], '-') && !Is(pattern[i + 2], ']')) {
            i += 2;
            high = pattern[i];
            if (Is(high, '\\') && i + 1 < pattern.size()) high = pattern[++i];
        }
        const auto [one, other] = Cases(c);
        in = in || Between(low, one, high) || Between(low, other, high);
        ++i;
    }
    return 0;
}

bool Matches(const std::vector<Character>& pattern, std::size_t p,
             const std::vector<Character>& name, std::size_t n) {
    if (p == pattern.size()) return n == name.size();
    if (Is(pattern[p], '*')) {
        for (std::size_t rest = n; rest <= name.size(); ++rest) {
            if (Matches(pattern, p + 1, name, rest)) return true;
        }
        return false;
    }
    if (n == name.size()) return false;
    if (Is(pattern[p], '?')) return Matches(pattern, p + 1, name, n + 1);
    if (Is(pattern[p], '[')) {
        bool in = false;
        const std::size_t end = SetEnd(pattern, p, name[n], in);
        if (end != 0) return in && Matches(pattern, end, name, n + 1);
    }
    std::size_t literal = p;
    if (Is(pattern[p], '\\') && p + 1 < pattern.size()) ++literal;
    const auto [one, other] = Cases(name[n]);
    return (pattern[literal] == one || pattern[literal] == other) &&
           Matches(pattern, literal + 1, name, n + 1);
}

bool Matches(std::string_view pattern, std::string_view name) {
    return Matches(Characters(pattern), 0, Characters(name), 0);
}

}  // namespace plain

// Patterns and names made of the pieces that matter (wildcards, set syntax, both cases,
// characters of several bytes, bytes of none, sequences too long, surrogates, code points
// past U+10FFFF), matched by both.
TEST(PatternAgainstPlainMatcher, AgreeOnRandomPatternsAndNames) {
    // Pieces apart by spaces.
    const auto pieces = [](std::string_view text) {
        std::vector<std::string> split;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find(' ', at), text.size());
            split.emplace_back(text.substr(at, end - at));
            at = end + 1;
        }
        return split;
    };
    const std::vector<std::string> patternPieces = pieces(
        "* ? [ ] ! ^ - \\ a A z Z ` ~ _ [a-c] [\x80-\xFF] [a-\x83] ソ \xE0\x80\xAA \xC1\x92 "
        "\xED\xA0\x80 \xF4\x90\x82\x83 \x83 \xFF \xE3\x82 \xF0\x9F\x98\x80");
    const std::vector<std::string> namePieces = pieces(
        "a A b Z _ ~ ` [ ] - ! \\ * ? ソ \x83 \xE0 \x80 \xAA \xE0\x80\xAA \xED\xA0\x80 \xE3 "
        "\x82 \xBD \xF0\x9F\x98\x80");
    std::mt19937 random(25);
    const auto made = [&random](const std::vector<std::string>& from, std::size_t most) {
        std::string text;
        const std::size_t count = std::uniform_int_distribution<std::size_t>(0, most)(random);
        for (std::size_t i = 0; i < count; ++i) {
            text += from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
        }
        return text;
    };
    int matched = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::string pattern = made(patternPieces, 7);
        const std::string name = made(namePieces, 6);
        const bool expected = plain::Matches(pattern, name);
        ASSERT_EQ(records::NamePattern(pattern).Matches(name), expected)
            << testing::PrintToString(pattern) << " against " << testing::PrintToString(name);
        matched += expected;
    }
    // The pieces make matches as well as misses.
    EXPECT_GT(matched, 5000);
}

// 131,000 unclosed '[' are as many plain characters, read once.
TEST(PatternOfUnclosedSets, MatchesItsOwnCharacters) {
    const std::string brackets(131000, '[');
    EXPECT_TRUE(records::NamePattern(brackets).Matches(brackets));
    EXPECT_FALSE(records::NamePattern(brackets).Matches("[A"));
    EXPECT_TRUE(records::NamePattern(brackets + "*").Matches(brackets + "README.TXT"));
}

}  // namespace
