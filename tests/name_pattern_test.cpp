// The shell's patterns for file names: '*', '?', sets, escapes, ASCII case, and characters
// of more than one byte.
#include "name_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"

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
    EXPECT_EQ(MatchesPattern(GetParam().pattern, GetParam().name), GetParam().matches)
        << GetParam().pattern << " against " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern,
    testing::Values(PatternCase{"whole name", "README.TXT", "README.TXT", true},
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
                    PatternCase{"question mark for one katakana of three bytes", "?.TXT", "ｱ.TXT",
                                true},
                    PatternCase{"star over double-byte characters", "ソ*", "ソ表.DAT", true},
                    PatternCase{"other letters are not folded", "ä", "Ä", false},
                    PatternCase{"a byte of no character is one", "?.TXT", "\x83.TXT", true},
                    PatternCase{"empty pattern matches the empty name only", "", "A", false}),
    test_support::ByWhat());

}  // namespace
