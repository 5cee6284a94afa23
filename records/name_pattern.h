// Patterns that pick files by name as the shell picks them: '*' for any run of characters,
// '?' for one, "[...]" for one of a set ("[A-C]", "[!0-9]"), and '\' before a character that
// is to stand for itself; ASCII letters match without regard to case, as the extension is
// compared.
#pragma once

#include <string_view>
#include <vector>

namespace records {

// A pattern read into its parts once, to be matched against many names.
class NamePattern {
  public:
    // Reads pattern (UTF-8, each byte that begins no valid character counting as one of its
    // own; an unclosed '[' stands for itself).
    explicit NamePattern(std::string_view pattern);

    // True when name (UTF-8, likewise) matches the pattern as a whole.
    bool Matches(std::string_view name) const;

    // One part of a pattern: a character, '?', '*' or a set.
    struct Part {
        enum class Kind { kCharacter, kAny, kStar, kSet };
        struct Range {
            char32_t low;
            char32_t high;
        };
        Kind kind = Kind::kCharacter;
        char32_t character = 0;     // kCharacter
        bool negated = false;       // kSet
        std::vector<Range> ranges;  // kSet: a single character is a range of one

        // True when the part takes c, a character of a name.
        bool Matches(char32_t c) const;
    };

  private:
    std::vector<Part> parts;
};

}  // namespace records
