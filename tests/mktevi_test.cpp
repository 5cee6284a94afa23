// The test image writer as a command: its help, a wrong command line, and an image made.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tevidos_writer.h"
#include "tevidos/area_reader.h"
#include "tevidos/tevidos.h"

namespace {

// Runs the built mktevi in a temporary folder and checks its output streams, exit status and
// files. The second test then opens the image and reads the system area, the data area and the
// directory. The directory is parsed from the system buffer, while the ranges of its entries index
// the data buffer, so both must be filled first.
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
    // Help counts only when it stands alone. "-x FILE" has as many arguments as a valid OUT and
    // FILE, so its count alone cannot get it refused.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"-x", "FILE"}, {"--help", "FILE"}}) {
        const auto wrong = test_support::Run(kMktevi, arguments, folder.Path());
        EXPECT_EQ(wrong.err, kUsage);
        EXPECT_EQ(wrong.exitStatus, 2);
    }
    // Checked after all the runs, so a file left by any of them, such as one named "-x", fails
    // here.
    EXPECT_TRUE(folder.Files().empty());
}

// The image read back as TEVIGRAB reads it: one disk, its volume's directory naming each
// file cut to 8.3, and each file's bytes where the directory places them.
TEST(Mktevi, WritesAnImageOfTheFiles) {
    const test_support::TempDir folder;
    const test_support::Bytes hello = {'1', '0', ' ', 'E', 'N', 'D'};
    const test_support::Bytes chars = tevidos_writer::Pattern(3000, 5);
    test_support::WriteBytes(folder / "HELLO.BAS", hello);
    test_support::WriteBytes(folder / "CHARACTERS.BINARY", chars);
    const auto made =
        test_support::Run(kMktevi, {"disk.d88", "HELLO.BAS", "CHARACTERS.BINARY"}, folder.Path());
    EXPECT_EQ(made.exitStatus, 0);

    d88::D88 image;
    ASSERT_TRUE(image.Open((folder / "disk.d88").string().c_str()));
    EXPECT_EQ(image.DiskCount(), 1);
    ASSERT_TRUE(image.SelectDisk(0));
    std::vector<std::uint8_t> system(tevidos::kSystemAreaSize);
    const tevidos::SystemAreaRead systemRead = tevidos::ReadSystemArea(image, system.data());
    ASSERT_TRUE(systemRead.teviDos);
    std::vector<std::uint8_t> data(tevidos::kDataBufferSize);
    const tevidos::AreaCoverage dataRead =
        tevidos::ReadArea(image, tevidos::kDataAreaStart, data.data(), tevidos::kDataAreaSize);
    const tevidos::Directory directory = tevidos::ReadDirectory(system.data(), systemRead.coverage);
    EXPECT_TRUE(directory.complete);
    ASSERT_EQ(directory.entries.size(), 2u);
    const std::vector<std::pair<std::string, test_support::Bytes>> expected = {
        {"HELLO.BAS", hello}, {"CHARACTE.BIN", chars}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const tevidos::DirEntry& entry = directory.entries[i];
        EXPECT_EQ(tevidos::OutputName(entry), expected[i].first);
        const tevidos::BufferRange range = tevidos::FileRange(entry);
        EXPECT_EQ(dataRead.BytesRead(range.begin, range.end), expected[i].second.size());
        EXPECT_EQ(test_support::Bytes(data.begin() + static_cast<long>(range.begin),
                                      data.begin() + static_cast<long>(range.end)),
                  expected[i].second);
    }
}

}  // namespace
