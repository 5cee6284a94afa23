// The lists of TEVIGRAB's options (the help written from the parser's table, and outside the
// parser the manual page, the README's table, the Windows read-me and the three shell
// completions) held against the parser's own table: each names every option the parser
// takes, and none it lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tevigrab/options.h"

namespace {

namespace fs = std::filesystem;
using Spellings = std::set<std::string>;

const fs::path kSource = PROJECT_SOURCE_DIR;

std::string Read(const std::string& file) {
    const test_support::Bytes bytes = test_support::ReadBytes(kSource / file);
    return std::string(bytes.begin(), bytes.end());
}

Spellings TheParsers() {
    const std::vector<std::string> spellings = tevigrab::OptionSpellings();
    return Spellings(spellings.begin(), spellings.end());
}

// What the first group of pattern matches, everywhere in text.
Spellings Found(const std::string& text, const std::regex& pattern) {
    Spellings found;
    for (std::sregex_iterator match(text.begin(), text.end(), pattern), end; match != end;
         ++match) {
        found.insert((*match)[1].str());
    }
    return found;
}

// "-x" and "--name" standing as words of a text ("-d+" and "--disk=" in zsh's specs).
const std::regex kOptionWords(
    R"((?:^|[\s,()|'"{`\[])(--?[A-Za-z][A-Za-z0-9-]*)(?=[\s,)|'"}`\[\]+=.:]|$))");

// The lines of text that begin with what pattern matches, joined.
std::string LinesStarting(const std::string& text, const std::regex& pattern) {
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, pattern, std::regex_constants::match_continuous)) {
            lines += line + "\n";
        }
    }
    return lines;
}

// The lines of text that begin with start, joined.
std::string LinesStarting(const std::string& text, const std::string& start) {
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(start, 0) == 0) lines += line + "\n";
    }
    return lines;
}

// Every option named in text is one the parser takes.
void ExpectOnlyTheParsers(const std::string& text) {
    const Spellings parsers = TheParsers();
    for (const std::string& named : Found(text, kOptionWords)) {
        EXPECT_EQ(parsers.count(named), 1u) << named << " is no option of the parser";
    }
}

TEST(OptionLists, HelpDescribesEveryOptionAndMentionsNoOther) {
    test_support::TempDir folder;
    const test_support::ProcessResult help = test_support::Run(
        test_support::ProgramCommand("TEVIGRAB", TEVIGRAB_BUILT), {"--help"}, folder.Path());
    ASSERT_EQ(help.exitStatus, 0);
    // The option column: "  -l, --list", "      --json"; the descriptions start further on.
    std::string column;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, std::regex("^ {2,6}-[-A-Za-z]"))) {
            column += line.substr(0, 25) + "\n";
        }
    }
    EXPECT_EQ(Found(column, kOptionWords), TheParsers());
    ExpectOnlyTheParsers(help.out);
}

// mdoc writes an option as "Fl l" or "Fl \-list", a bundle as "Fl jklO", several after one
// macro as "Fl h | \-help"; the run of them ends at the next macro ("Fl d Ns 1").
Spellings MdocOptions(const std::string& text) {
    Spellings named;
    const std::regex runs(R"(\bFl((?: +(?:\\-[a-z][a-z-]*|[A-Za-z]+|\|))+))");
    for (const std::string& run : Found(text, runs)) {
        std::istringstream words(run);
        for (std::string word;
             words >> word && !std::regex_match(word, std::regex("[A-Z][a-z]+"));) {
            if (word.rfind("\\-", 0) == 0) {
                named.insert("--" + word.substr(2));
            } else if (word != "|") {
                for (const char letter : word) named.insert(std::string{'-', letter});
            }
        }
    }
    return named;
}

TEST(OptionLists, ManualPageDescribesEveryOptionAndMentionsNoOther) {
    const std::string page = Read("tevigrab/TEVIGRAB.1.in");
    EXPECT_EQ(MdocOptions(page), TheParsers());
    // Each heads an entry of the option list.
    EXPECT_EQ(MdocOptions(LinesStarting(page, ".It Fl ")), TheParsers());
}

TEST(OptionLists, ReadmeTableHasARowForEveryOptionAndNoOther) {
    const std::string table = LinesStarting(Read("README.md"), "| `-");
    std::string firstColumn;
    std::istringstream rows(table);
    for (std::string row; std::getline(rows, row);) {
        firstColumn += row.substr(0, row.find('|', 1)) + "\n";
    }
    EXPECT_EQ(Found(firstColumn, kOptionWords), TheParsers());
}

TEST(OptionLists, WindowsReadmeDescribesEveryOptionAndNoOther) {
    // "  -l, --list               list the files...": the option column ends at two spaces.
    std::string column;
    std::istringstream lines(LinesStarting(Read("packaging/windows/README.txt.in"), "  -"));
    for (std::string line; std::getline(lines, line);) {
        column += line.substr(0, line.find("  ", 2)) + "\n";
    }
    EXPECT_EQ(Found(column, kOptionWords), TheParsers());
}

TEST(OptionLists, BashCompletionOffersEveryOptionAndNoOther) {
    const std::string script = Read("packaging/completions/tevigrab.bash");
    std::smatch offered;
    ASSERT_TRUE(std::regex_search(script, offered, std::regex("local options='([^']*)'")));
    EXPECT_EQ(Found(offered[1].str(), kOptionWords), TheParsers());
    // The cases that tell options and their values apart ("--disk | --directory ...)")
    // name only options there are.
    std::string patterns;
    std::istringstream lines(LinesStarting(script, std::regex(R"(\s*-)")));
    for (std::string line; std::getline(lines, line);) {
        patterns += line.substr(0, line.find(')')) + "\n";
    }
    ExpectOnlyTheParsers(patterns);
}

TEST(OptionLists, ZshCompletionOffersEveryOptionAndNoOther) {
    const std::string script = Read("packaging/completions/_tevigrab");
    // After _arguments and its own flags, one spec for each option.
    const std::string arguments = "_arguments -s -S :";
    const std::size_t specs = script.find(arguments);
    ASSERT_NE(specs, std::string::npos);
    EXPECT_EQ(Found(script.substr(specs + arguments.size()), kOptionWords), TheParsers());
    // The tests that find -x and the options' values before.
    ExpectOnlyTheParsers(LinesStarting(script.substr(0, specs), std::regex(R"(\s*\[\[ \$word)")));
}

TEST(OptionLists, FishCompletionOffersEveryOptionAndNoOther) {
    const std::string script = Read("packaging/completions/tevigrab.fish");
    // "complete $tevigrab -s l -l list ...".
    const std::string completes = LinesStarting(script, "complete $tevigrab ");
    Spellings offered;
    for (const std::string& letter : Found(completes, std::regex(" -s ([A-Za-z]) "))) {
        offered.insert("-" + letter);
    }
    for (const std::string& name : Found(completes, std::regex(" -l ([a-z][a-z-]*) "))) {
        offered.insert("--" + name);
    }
    EXPECT_EQ(offered, TheParsers());

    // argparse reads the line for the completion with them all: "l/list", "d/disk=", "json".
    std::smatch list;
    ASSERT_TRUE(std::regex_search(script, list,
                                  std::regex(R"(set -g __tevigrab_options((?:[^\n\\]|\\\n)*))")));
    Spellings parsed;
    std::istringstream words(std::regex_replace(list[1].str(), std::regex(R"(\\\n)"), " "));
    for (std::string word; words >> word;) {
        word = word.substr(0, word.find('='));
        const std::size_t slash = word.find('/');
        if (slash != std::string::npos) {
            parsed.insert("-" + word.substr(0, slash));
            parsed.insert("--" + word.substr(slash + 1));
        } else {
            parsed.insert(word.size() == 1 ? "-" + word : "--" + word);
        }
    }
    EXPECT_EQ(parsed, TheParsers());
}

}  // namespace
