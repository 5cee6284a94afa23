// Patterns that pick files by name as the shell picks them: '*' for any run of characters,
// '?' for one, "[...]" for one of a set ("[A-C]", "[!0-9]"), and '\' before a character that
// is to stand for itself; ASCII letters match without regard to case, as the extension is
// compared.
#pragma once

#include <string_view>

// True when name (UTF-8, each byte that is none counting as a character of its own) matches
// pattern (likewise) as a whole.
bool MatchesPattern(std::string_view pattern, std::string_view name);
