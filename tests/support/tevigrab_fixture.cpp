// The shared fixture of the TEVIGRAB end-to-end tests.
#include "tests/support/tevigrab_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tevigrab_test {

// Runs the program on disk images built in memory and gathers what it wrote, with helpers that
// shape the input and the expected output. RunOn puts the image beside the work folder and passes
// its path on to Run; Written then reads the folder back for comparison. The helpers that alter a
// disk, a byte vector or a file map work on their own copy, so the shared constants stay as they
// are.
std::string Line(int number, const std::string& name, std::uint64_t start, std::uint64_t size) {
    char line[96];
    std::snprintf(line, sizeof line, "%03d %-12s %08llX-%08llX (%llu)\n", number, name.c_str(),
                  static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(start + size),
                  static_cast<unsigned long long>(size));
    return line;
}

Bytes WithZeros(Bytes bytes, std::size_t from, std::size_t to) {
    std::fill(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to), 0);
    return bytes;
}

FileMap With(FileMap files, const FileMap& more) {
    // insert leaves existing keys alone, so for a name in both maps the bytes of files win.
    files.insert(more.begin(), more.end());
    return files;
}

std::string Stored(std::string name) {
    // "README." becomes "README". For a name of dots alone, npos + 1 wraps to 0 and the whole name
    // goes.
    if (test_support::TargetIsWindows()) name.erase(name.find_last_not_of('.') + 1);
    return name;
}

FileMap Stored(const FileMap& files) {
    FileMap stored;
    for (const auto& [name, bytes] : files) stored[Stored(name)] = bytes;
    return stored;
}

std::string Reason(int posixError, const char* windowsText) {
    return test_support::TargetIsWindows() ? windowsText : std::strerror(posixError);
}

std::vector<std::string> Program() {
    return test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT);
}

std::vector<std::string> RaceEnvironment(const std::string& race) {
    const char* sanitizing = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" RACE_PRELOAD, "TEVI_RACE=" + race,
            // A sanitized build would want its runtime preloaded first.
            std::string("ASAN_OPTIONS=") + (sanitizing ? sanitizing : "") +
                ":verify_asan_link_order=0"};
}

FileMap FirstDiskFiles(const std::string& folder) {
    FileMap files;
    for (std::size_t i = 0; i < kFiles.size(); ++i)
        files[folder + kFileNames[i]] = kFiles[i].contents;
    return files;
}

Disk WithoutTrack(Disk disk, int track) {
    disk.tracks.erase(track);
    return disk;
}

Disk WithStatus(Disk disk, int track, int r, std::uint8_t status) {
    d88_writer::SectorOf(disk, track, r).status = status;
    return disk;
}

// top is declared before workDir and imagePath, so its directory exists by now and the paths built
// from it are valid.
TevigrabTest::TevigrabTest() { fs::create_directory(workDir); }

test_support::ProcessResult TevigrabTest::Run(const std::vector<std::string>& arguments,
                                              test_support::RunOptions options) {
    // The default can switch unprivileged on but not off, and it is the one default carried into a
    // run.
    if (defaults.unprivileged) options.unprivileged = true;
    return test_support::Run(Program(), arguments, workDir, options);
}

test_support::ProcessResult TevigrabTest::RunOn(const Bytes& image, std::vector<std::string> extra,
                                                const test_support::RunOptions& options) {
    test_support::WriteBytes(imagePath, image);
    extra.insert(extra.begin(), imagePath.string());
    return Run(extra, options);
}

test_support::ProcessResult TevigrabTest::RunOn(const Disk& disk, std::vector<std::string> extra,
                                                const test_support::RunOptions& options) {
    return RunOn(d88_writer::ImageBytes({disk}), std::move(extra), options);
}

FileMap TevigrabTest::Written() const {
    FileMap written;
    for (auto& [name, bytes] : top.Files()) {
        if (name != imagePath.filename().string()) {
            // "work/DATA.BIN" becomes "DATA.BIN", while a file that landed beside the work folder
            // shows as "../name" and so fails a comparison.
            written[fs::path(name).lexically_relative("work").string()] = bytes;
        }
    }
    return written;
}

void TevigrabTest::ShareWithAllUsers() const {
    top.ShareWithAllUsers();
    // Sharing top leaves the permissions of what it holds, so the work folder has to be opened on
    // its own.
    fs::permissions(workDir, fs::perms::all);
}

}  // namespace tevigrab_test
