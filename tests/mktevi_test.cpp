// The test image writer as a command: its help, a wrong command line, and an image made.
#include <gtest/gtest.h>

#include <string>

#include "process.h"
#include "temp_dir.h"

namespace {

const std::vector<std::string> kMktevi = {MKTEVI_BUILT};
const std::string kUsage =
    "usage: mktevi OUT.d88 FILE...\n"
    "  writes a D88 image of one disk holding a TEVI-DOS volume of the files, each stored\n"
    "  under its name cut to 8.3\n";

TEST(Mktevi, AnswersHelpAndAWrongCommandLineWithItsUsageAndMakesNoFile) {
    const test_support::TempDir folder;
    const auto help = test_support::Run(kMktevi, {"--help"}, folder.Path());
    EXPECT_EQ(help.out, kUsage);
    EXPECT_EQ(help.exitStatus, 0);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"-x", "FILE"}, {"--help", "FILE"}}) {
        const auto wrong = test_support::Run(kMktevi, arguments, folder.Path());
        EXPECT_EQ(wrong.err, kUsage);
        EXPECT_EQ(wrong.exitStatus, 2);
    }
    EXPECT_TRUE(folder.Files().empty());
}

TEST(Mktevi, WritesAnImageOfTheFiles) {
    const test_support::TempDir folder;
    test_support::WriteBytes(folder / "HELLO.BAS", {'1', '0', ' ', 'E', 'N', 'D'});
    const auto made = test_support::Run(kMktevi, {"disk.d88", "HELLO.BAS"}, folder.Path());
    EXPECT_EQ(made.exitStatus, 0);
    // A disk header and 154 tracks of 9 sectors, each a header and 1,024 bytes.
    EXPECT_EQ(test_support::ReadBytes(folder / "disk.d88").size(),
              688u + 154u * 9u * (16u + 1024u));
}

}  // namespace
