// The spelling a folder holds for a name, told from what the folder shows: folders that
// tell case apart and folders that fold it, played by a double of the folder.
#include "tevigrab/output/stored_spelling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/ascii_case.h"
#include "tests/support/case_name.h"

namespace {

// Runs StoredSpelling against a folder held in memory and checks both the spelling it returns and
// whether it had the names listed. Each case carries a Folder; FakeSpellings answers from its copy
// and notes every question in asked, which the test reads afterwards. SameButCase supplies the
// folding: it compares character by character in upper case, and names of different lengths are
// never equal.
bool SameButCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return common::ascii::Upper(x) == common::ascii::Upper(y);
    });
}

// A folder holding names, which folds case or not, and may be one the user cannot read.
struct Folder {
    std::vector<std::string> held;
    // The defaults let a case leave these out: {{"Game"}} tells case apart, {{"Game"}, true} folds
    // it, and a further false makes the folder unreadable.
    bool foldsCase = false;
    bool readable = true;
};

class FakeSpellings final : public tevigrab::output::FolderSpellings {
  public:
    explicit FakeSpellings(const Folder& shown) : folder(shown) {}

    // Answers as opening a path would: the exact name is always found, another case of it only
    // when the folder folds. It ignores readable, since a folder that cannot be listed may still
    // open a name.
    bool Reaches(const std::string& name) override {
        asked.insert("reaches " + name);
        return std::any_of(folder.held.begin(), folder.held.end(), [&](const std::string& held) {
            return held == name || (folder.foldsCase && SameButCase(held, name));
        });
    }
    // The question is noted before the readable check, so a refused listing counts as asked too;
    // names is then left untouched.
    bool Names(std::vector<std::string>& names) override {
        asked.insert("names");
        if (!folder.readable) return false;
        names = folder.held;
        return true;
    }

    // The "reaches " prefix keeps a lookup of a file called "names" apart from the listing.
    std::set<std::string> asked;

  private:
    Folder folder;
};

struct SpellingCase {
    const char* what;
    Folder folder;
    std::string name;
    std::string stored;
    bool listed;  // whether the folder's names were read
};

void PrintTo(const SpellingCase& testCase, std::ostream* os) { *os << testCase.what; }

class HeldSpelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(HeldSpelling, IsTheFoldersOwnReadOnlyWhereItMayFoldCase) {
    const SpellingCase& test = GetParam();
    FakeSpellings folder(test.folder);
    EXPECT_EQ(tevigrab::output::StoredSpelling(test.name, folder), test.stored);
    EXPECT_EQ(folder.asked.count("names"), test.listed ? 1u : 0u);
}

// With both "game" and "GAME" held, lookups of either succeed just as in a folding folder, so only
// the listing can tell the two apart and listed is true. "1234" has no other case to look up, so
// the listing is not needed. Where the listing fails, or holds only other spellings such as "GAME"
// and "Game" for "game", the name comes back as given.
INSTANTIATE_TEST_SUITE_P(
    Folders, HeldSpelling,
    testing::Values(
        SpellingCase{"a folder that tells case apart, one look", {{"Game"}}, "game", "game", false},
        SpellingCase{"folding, another spelling", {{"Game"}, true}, "game", "Game", true},
        SpellingCase{"folding, upper case", {{"Disk 1"}, true}, "DISK 1", "Disk 1", true},
        SpellingCase{"folding, the spelling held", {{"Game", "other"}, true}, "Game", "Game", true},
        SpellingCase{
            "telling case apart, both spellings held", {{"game", "GAME"}}, "game", "game", true},
        SpellingCase{"no letters to swap", {{"1234"}, true}, "1234", "1234", false},
        SpellingCase{"no ASCII letters",
                     {{"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"}, true},
                     "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",
                     "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",
                     false},
        SpellingCase{
            "folding, the folder unreadable", {{"Game"}, true, false}, "game", "game", true},
        SpellingCase{"two spellings held that fold to it, neither it",
                     {{"GAME", "Game"}, true},
                     "game",
                     "game",
                     true}),
    test_support::ByWhat());

}  // namespace
