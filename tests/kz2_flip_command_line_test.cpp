// The program's name and the blanks after it cut from command lines as Windows hands them
// to a desktop program.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scrambler/command_line.h"
#include "tests/support/case_name.h"

namespace {

// Each case gives a whole command line and the text that has to remain once the program's name is
// cut off. A name that opens with a double quote runs to the next one, any other name to the first
// space or tab. The blanks after it go too, and the rest is kept as it stands, quotes included.
struct CommandLineCase {
    const char* what;
    std::string commandLine;
    std::string argumentText;
};

// Names the case in test listings in place of its bytes.
void PrintTo(const CommandLineCase& testCase, std::ostream* out) { *out << testCase.what; }

class ArgumentTextTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ArgumentTextTest, IsTheTextAfterTheName) {
    EXPECT_EQ(scrambler::TextAfterProgramName(GetParam().commandLine), GetParam().argumentText);
}

// Quotes count only at the very start of the line: C:\"my tools"\KZ2_Flip.exe ends at the blank
// after my, so the remaining text begins with tools. Without a closing quote the name takes up the
// whole line and nothing is left. Raw literals keep backslashes and quotes as typed.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentTextTest,
    ::testing::Values(
        CommandLineCase{"quoted name", R"("C:\Program Files\KZ2_Flip.exe" a.kz2)", "a.kz2"},
        CommandLineCase{"plain name", R"(C:\Tools\KZ2_Flip.exe a.kz2)", "a.kz2"},
        CommandLineCase{"plain name ends at a tab", "KZ2_Flip.exe\ta.kz2", "a.kz2"},
        CommandLineCase{"quotes inside a plain name", R"(C:\"my tools"\KZ2_Flip.exe a.kz2)",
                        R"(tools"\KZ2_Flip.exe a.kz2)"},
        CommandLineCase{"text right after a quoted name", R"("KZ2_Flip.exe"a.kz2)", "a.kz2"},
        CommandLineCase{"every blank after the name", "KZ2_Flip.exe \t  \"my a.kz2\"",
                        "\"my a.kz2\""},
        CommandLineCase{"blanks inside and after the text kept", "KZ2_Flip.exe my  a.kz2 \t",
                        "my  a.kz2 \t"},
        CommandLineCase{"name alone", R"("C:\Tools\KZ2_Flip.exe")", ""},
        CommandLineCase{"name and blanks alone", "KZ2_Flip.exe \t ", ""},
        CommandLineCase{"name without its closing quote", R"("C:\Tools\KZ2_Flip.exe a.kz2)", ""},
        CommandLineCase{"empty line", "", ""},
        CommandLineCase{"quotes of the text kept", R"(KZ2_Flip.exe "" "a b")", R"("" "a b")"},
        CommandLineCase{"characters beyond ASCII", "\"書庫\\KZ2_Flip.exe\" 𝄞 書庫.kz2",
                        "𝄞 書庫.kz2"}),
    test_support::ByWhat());

}  // namespace
