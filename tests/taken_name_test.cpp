// The one rule for a name that holds something already, fed with facts and no files: what
// becomes of the name, and which of the costly facts it needed.
#include "tevigrab/output/taken_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "tests/support/case_name.h"

using tevigrab::output::DecideTakenName;
using tevigrab::output::PutOutcome;
using tevigrab::output::PutReason;
using tevigrab::output::PutResult;
using tevigrab::output::TakenBy;
using tevigrab::output::TakenNameFacts;
using tevigrab::output::WhenExisting;

namespace {

// What stands at the name in one case, and the facts a decision asked for.
struct Facts {
    // The defaults describe a plain file of other bytes that the user may write, the one kind of
    // file that kReplace lets go. Each helper further down changes just the facts its case is
    // about.
    TakenBy what = TakenBy::kFile;
    bool image = false;
    bool imageOfTheRun = false;
    bool holdsBytes = false;
    std::string longName;  // the file's own name, when the name is only its short name
    // Both of these start out true, so a case has to name an obstacle for the decision to meet
    // one.
    bool mayWrite = true;
    bool protectionKnown = true;
};

// Plays the entry standing at a name: each override answers from the given facts and notes the
// question. DecideTakenName sees it through TakenNameFacts, and the test reads afterwards what was
// asked.
class FakeEntry final : public TakenNameFacts {
  public:
    explicit FakeEntry(const Facts& given) : facts(given) {}

    TakenBy What() override { return Ask("what", facts.what); }
    bool IsTheImage() override { return Ask("image", facts.image); }
    bool IsAnImageOfTheRun() override { return Ask("run's image", facts.imageOfTheRun); }
    bool HoldsTheBytes() override { return Ask("bytes", facts.holdsBytes); }
    std::string LongNameIfShort() override { return Ask("short name", facts.longName); }
    bool MayWrite() override { return Ask("may write", facts.mayWrite); }
    bool ProtectionKnown() override { return Ask("protection", facts.protectionKnown); }

    // A multiset, because a plain set would hide a fact asked twice.
    std::multiset<std::string> asked;

  private:
    // Every override goes through here, so no question escapes the record. The labels must match
    // the strings in notAsked exactly: a label that differs is never found there, and the check
    // for it passes whatever was asked.
    template <typename T>
    T Ask(const char* fact, T value) {
        asked.insert(fact);
        return value;
    }

    Facts facts;
};

// One row of the table: the facts and the mode go in, the outcome, the reason and the facts left
// alone come out. Rows are filled by position, so the order of the fields matters.
struct TakenNameCase {
    const char* what;
    Facts facts;
    WhenExisting when;
    // What the put comes to; kWritten stands for "replaced".
    PutOutcome outcome;
    PutReason reason;
    // A fact missing from this set may be asked or not; the test does not demand that it is.
    std::set<std::string> notAsked;  // facts the decision must not need
};

// googletest finds this by argument-dependent lookup and prints the row's text in place of its raw
// bytes.
void PrintTo(const TakenNameCase& testCase, std::ostream* os) { *os << testCase.what; }

class TakenName : public testing::TestWithParam<TakenNameCase> {};

TEST_P(TakenName, IsDecidedByOneRuleAskingOnlyWhatItNeeds) {
    const TakenNameCase& test = GetParam();
    FakeEntry entry(test.facts);
    // An empty result means that nothing stands against replacing the entry; any other result is
    // final and carries its outcome and reason.
    const std::optional<PutResult> decided = DecideTakenName(entry, test.when);
    if (test.outcome == PutOutcome::kWritten) {
        EXPECT_FALSE(decided.has_value()) << "not replaced";
    } else {
        // An assertion rather than an expectation, since the lines below dereference the result.
        ASSERT_TRUE(decided.has_value()) << "replaced";
        EXPECT_EQ(decided->outcome, test.outcome);
        EXPECT_EQ(decided->reason, test.reason);
        // SameBytes has a long name too, yet its rows end in kUnchanged and expect an empty one
        // here: the name is reported with kShortName alone.
        EXPECT_EQ(decided->longName, test.reason == PutReason::kShortName ? "Long name.txt" : "");
    }
    for (const std::string& fact : test.notAsked) {
        EXPECT_EQ(entry.asked.count(fact), 0u) << fact << " was asked";
    }
    // The loop meets a repeated label once per repeat, so a fact asked twice is reported twice.
    for (const std::string& fact : entry.asked) {
        EXPECT_EQ(entry.asked.count(fact), 1u) << fact << " was asked more than once";
    }
}

constexpr auto kReplace = WhenExisting::kReplace;
constexpr auto kKeepFiles = WhenExisting::kKeepFiles;
constexpr auto kKeepAll = WhenExisting::kKeepAll;
constexpr auto kReplaced = PutOutcome::kWritten;
// The reason expected with kKept and kUnchanged. In rows that end in kReplaced it only fills the
// place, as no result is there to compare.
constexpr auto kNone = PutReason::kSystem;
const std::set<std::string> kEveryFact = {"what",       "image",     "run's image", "bytes",
                                          "short name", "may write", "protection"};

Facts Of(TakenBy what) {
    Facts facts;
    facts.what = what;
    return facts;
}
Facts Folder() { return Of(TakenBy::kFolder); }
// kOther covers links as well as pipes and devices, as the names of the rows using it tell.
Facts Link() { return Of(TakenBy::kOther); }
// It holds the bytes as well, so a decision that compared bytes before looking for the image would
// answer kUnchanged and fail.
Facts TheImage() {
    Facts facts;
    facts.image = true;
    facts.holdsBytes = true;
    return facts;
}
// Holds the bytes for the same reason as TheImage: being an image of the run has to be found out
// before equal bytes count.
Facts AnImageOfTheRun() {
    Facts facts;
    facts.imageOfTheRun = true;
    facts.holdsBytes = true;
    return facts;
}
// Read-only and reached by a short name at once, so kUnchanged shows that equal bytes settle the
// matter before either obstacle is looked at.
Facts SameBytes() {
    Facts facts;
    facts.holdsBytes = true;
    facts.mayWrite = false;
    facts.longName = "Long name.txt";
    return facts;
}
// Its bytes differ, as holdsBytes keeps its default. The rows that keep files use it too, to show
// that missing write access does not matter when nothing is replaced.
Facts ReadOnly() {
    Facts facts;
    facts.mayWrite = false;
    return facts;
}
// Read-only as well, so that kShortName in the result proves the short name is looked at before
// the write access.
Facts ShortName() {
    Facts facts;
    facts.longName = "Long name.txt";
    facts.mayWrite = false;
    return facts;
}
// mayWrite stays true, so the decision gets past that fact and must ask about the protection.
Facts Unreadable() {
    Facts facts;
    facts.protectionKnown = false;
    return facts;
}

// Taken together, the kReplace rows fix the order of the questions: the kind of entry, the image,
// another image of the run, the bytes, the short name, the write access, the protection. Each row
// ends at one step and lists later ones as not asked. Moving a check forward in the rule therefore
// breaks the row of the step it overtakes, even where the outcome stays the same. With kKeepAll,
// the bytes only tell kUnchanged from kKept for a file; a folder or link is kept without them.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakenName,
    testing::Values(
        TakenNameCase{"folder with -k is kept",
                      Folder(),
                      kKeepAll,
                      PutOutcome::kKept,
                      kNone,
                      {"image", "bytes", "short name", "may write", "protection"}},
        TakenNameCase{"link with -k is kept unopened",
                      Link(),
                      kKeepAll,
                      PutOutcome::kKept,
                      kNone,
                      {"image", "bytes", "short name", "may write", "protection"}},
        TakenNameCase{"file of other bytes with -k is kept",
                      ReadOnly(),
                      kKeepAll,
                      PutOutcome::kKept,
                      kNone,
                      {"image", "short name", "may write", "protection"}},
        TakenNameCase{"file of the same bytes with -k is unchanged",
                      SameBytes(),
                      kKeepAll,
                      PutOutcome::kUnchanged,
                      kNone,
                      {"image", "short name", "may write", "protection"}},
        TakenNameCase{"folder",
                      Folder(),
                      kReplace,
                      PutOutcome::kCannotCreate,
                      PutReason::kFolderInTheWay,
                      {"image", "run's image", "bytes", "short name", "may write", "protection"}},
        TakenNameCase{"folder for an incomplete copy",
                      Folder(),
                      kKeepFiles,
                      PutOutcome::kCannotCreate,
                      PutReason::kFolderInTheWay,
                      {"bytes"}},
        TakenNameCase{"link, pipe or device is replaced, never opened",
                      Link(),
                      kReplace,
                      kReplaced,
                      kNone,
                      {"image", "run's image", "bytes", "may write", "protection"}},
        TakenNameCase{"link for an incomplete copy is no file to keep",
                      Link(),
                      kKeepFiles,
                      kReplaced,
                      kNone,
                      {"bytes"}},
        TakenNameCase{"the image, though it holds the bytes",
                      TheImage(),
                      kReplace,
                      PutOutcome::kCannotCreate,
                      PutReason::kIsTheImage,
                      {"run's image", "bytes", "may write"}},
        TakenNameCase{"another image of the run, though it holds the bytes",
                      AnImageOfTheRun(),
                      kReplace,
                      PutOutcome::kCannotCreate,
                      PutReason::kIsAnImageOfTheRun,
                      {"bytes", "may write"}},
        TakenNameCase{"file holding the bytes, read-only and by a short name",
                      SameBytes(),
                      kReplace,
                      PutOutcome::kUnchanged,
                      kNone,
                      {"short name", "may write", "protection"}},
        TakenNameCase{"file holding the bytes for an incomplete copy",
                      SameBytes(),
                      kKeepFiles,
                      PutOutcome::kUnchanged,
                      kNone,
                      {"may write"}},
        TakenNameCase{"file of other bytes for an incomplete copy",
                      ReadOnly(),
                      kKeepFiles,
                      PutOutcome::kKept,
                      kNone,
                      {"short name", "may write", "protection"}},
        TakenNameCase{"short name of another file, read-only too",
                      ShortName(),
                      kReplace,
                      PutOutcome::kCannotCreate,
                      PutReason::kShortName,
                      {"may write", "protection"}},
        TakenNameCase{"read-only file",
                      ReadOnly(),
                      kReplace,
                      PutOutcome::kCannotCreate,
                      PutReason::kReadOnly,
                      {"protection"}},
        TakenNameCase{"file whose ACL cannot be read",
                      Unreadable(),
                      kReplace,
                      PutOutcome::kCannotCreate,
                      PutReason::kAclUnreadable,
                      {}},
        TakenNameCase{
            "file of other bytes the user may write", Facts{}, kReplace, kReplaced, kNone, {}}),
    test_support::ByWhat());

}  // namespace
