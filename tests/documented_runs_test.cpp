// The runs the README and the manual page show, run as shown in a fresh folder (over the
// sample image, or over files of the sizes the lines give): what each shows is what
// TEVIGRAB prints, line for line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = PROJECT_SOURCE_DIR;

std::string Read(const std::string& file) {
    const test_support::Bytes bytes = test_support::ReadBytes(kSource / file);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What the README shows after the line "    $ COMMAND": the block's lines that follow it,
// less their indent, up to the next command or the end of the block (blank lines inside
// it included).
std::string ShownInReadme(const std::string& command) {
    const std::vector<std::string> lines = Lines(Read("README.md"));
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "    $ " + command) ++at;
    if (at == lines.size()) return "(the README shows no run of " + command + ")";
    std::string shown;
    for (++at; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line.empty()) {
            const bool blockGoesOn = at + 1 < lines.size() && lines[at + 1].rfind("    ", 0) == 0;
            if (!blockGoesOn) break;
            shown += "\n";
        } else if (line.rfind("    ", 0) != 0 || line.rfind("    $ ", 0) == 0) {
            break;
        } else {
            shown += line.substr(4) + "\n";
        }
    }
    return shown;
}

// What the manual page shows in the literal block that begins with "$ COMMAND".
std::string ShownInManual(const std::string& command) {
    const std::vector<std::string> lines = Lines(Read("tevigrab/TEVIGRAB.1.in"));
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "$ " + command) ++at;
    if (at == lines.size()) return "(the manual page shows no run of " + command + ")";
    std::string shown;
    for (++at; at < lines.size() && lines[at] != ".Ed" && lines[at].rfind("$ ", 0) != 0; ++at) {
        shown += lines[at] + "\n";
    }
    return shown;
}

// The first count lines of text, as head gives them.
std::string Head(const std::string& text, std::size_t count) {
    std::string head;
    for (const std::string& line : Lines(text)) {
        if (count-- == 0) break;
        head += line + "\n";
    }
    return head;
}

// TEVIGRAB run over the sample image, named image, in a fresh folder.
std::string RunOverTheSample(const std::string& image, const std::vector<std::string>& arguments) {
    test_support::TempDir folder;
    fs::copy_file(SAMPLE_IMAGE, folder.Path() / image);
    const test_support::ProcessResult run = test_support::Run(
        test_support::ProgramCommand("TEVIGRAB", TEVIGRAB_BUILT), arguments, folder.Path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return run.out;
}

TEST(DocumentedRuns, TheFirstListingIsTheSampleImagesAsExtracted) {
    const std::string extracted = RunOverTheSample("games.d88", {"games.d88"});
    EXPECT_EQ(ShownInReadme("TEVIGRAB games.d88"), extracted);
    EXPECT_EQ(ShownInManual("TEVIGRAB games.d88"), extracted);
}

TEST(DocumentedRuns, TheCataloguesFirstLinesAreTheSampleImagesCatalogue) {
    const std::string catalogue = RunOverTheSample("sample.d88", {"--json", "-l", "sample.d88"});
    EXPECT_EQ(ShownInReadme("TEVIGRAB --json -l sample.d88 | head -3"), Head(catalogue, 3));
}

TEST(DocumentedRuns, TheChangesShownAreWhatANewImageTakes) {
    // The files of the sizes the example's lines give.
    test_support::TempDir folder;
    test_support::WriteBytes(folder.Path() / "hello.bas", test_support::Bytes(14, 'h'));
    test_support::WriteBytes(folder.Path() / "notes.txt", test_support::Bytes(6, 'n'));
    test_support::WriteBytes(folder.Path() / "patched.bin", test_support::Bytes(4096, 'p'));
    const std::vector<std::string> program =
        test_support::ProgramCommand("TEVIGRAB", TEVIGRAB_BUILT);
    const std::string commands[] = {"TEVIGRAB -c data.d88 hello.bas notes.txt",
                                    "TEVIGRAB -r data.d88 patched.bin::MAIN.BIN"};
    for (const std::string& command : commands) {
        std::vector<std::string> arguments;
        std::istringstream words(command.substr(std::string("TEVIGRAB ").size()));
        for (std::string word; words >> word;) arguments.push_back(word);
        const test_support::ProcessResult run =
            test_support::Run(program, arguments, folder.Path());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(ShownInManual(command), run.out) << command;
    }
}

}  // namespace
