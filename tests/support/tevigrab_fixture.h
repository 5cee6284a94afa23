// What every TEVIGRAB end-to-end test shares: the program run in a fresh folder beside its
// image, the report's fixed lines, a listing line as the program prints it, the volume
// most tests read, and what the folder holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/d88_writer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tevidos_writer.h"

namespace tevigrab_test {

namespace fs = std::filesystem;
using d88_writer::Disk;
using test_support::Bytes;
using tevidos_writer::EndMarker;
using tevidos_writer::File;
using tevidos_writer::Pattern;
using tevidos_writer::Record;
using FileMap = std::map<std::string, Bytes>;

// Inline, so that the constants of every test file that includes this are made after them.
inline const std::string kBanner = "TEVI-DOS File Extractor 070111 Lomvard\n";
inline const std::string kUsage = "Usage: TEVIGRAB <filename.d88>\n";
// What follows the line that says what is wrong with a command line.
inline const std::string kUsageAfterError = kUsage + "Try 'TEVIGRAB --help' for more.\n";
inline const std::string kComplete = "\ncomplete.\n";  // the lines that end a listing
// The entry that stands in the output folder while a run holds its turn to write there.
inline const std::string kTurnEntry = ".TEVIGRAB.lock";
constexpr std::size_t kDataAreaSize = 153 * 9 * 1024;
constexpr std::size_t kDataBufferSize = 2048000;

// One listing line as the program prints it.
std::string Line(int number, const std::string& name, std::uint64_t start, std::uint64_t size);

// Bytes of a file that the disk could not deliver, as the program writes them: zeros.
Bytes WithZeros(Bytes bytes, std::size_t from, std::size_t to);

// The files, and more beside them.
FileMap With(FileMap files, const FileMap& more);

// The name a listed file has in the folder: Windows drops a trailing dot.
std::string Stored(std::string name);
FileMap Stored(const FileMap& files);

// The system's words for an error, as the program under test gives them: strerror of
// posixError natively, windowsText (wine's FormatMessage text) for the Windows build.
std::string Reason(int posixError, const char* windowsText);

// The command that starts the TEVIGRAB under test.
std::vector<std::string> Program();

// The environment that makes a run of the native build play the race TEVI_RACE describes
// (see race_preload.cpp).
std::vector<std::string> RaceEnvironment(const std::string& race);

// A volume with the names a user meets: padded, inner spaces, blank extension; its
// listing; the names its files are written under; the lines of its files of extension BIN
// in any case; and its files as they land in folder (given with its slash).
inline const std::vector<File> kFiles = {
    {"DATA", "BIN", Pattern(256, 1)},
    {"MY FILE", "TXT", Pattern(1500, 2)},
    {"README", "", Pattern(3, 3)},
    {"PROG", "bin", Pattern(70000, 4)},
    {"EMPTY", "BIN", {}},
};
inline const std::string kFirstListing =
    Line(1, "DATA.BIN", 0, 256) + Line(2, "MYFILE.TXT", 256, 1500) + Line(3, "README.", 1756, 3) +
    Line(4, "PROG.bin", 1759, 70000) + Line(5, "EMPTY.BIN", 71759, 0);
inline const std::vector<std::string> kFileNames = {"DATA.BIN", "MYFILE.TXT", "README.", "PROG.bin",
                                                    "EMPTY.BIN"};
inline const std::string kBinListing =
    Line(1, "DATA.BIN", 0, 256) + Line(4, "PROG.bin", 1759, 70000) + Line(5, "EMPTY.BIN", 71759, 0);
FileMap FirstDiskFiles(const std::string& folder);

// A second disk beside kFiles's, its listing; the header of the --disks listing.
inline const std::vector<File> kSecondDisk = {{"SECOND", "DAT", Pattern(300, 7)}};
inline const std::string kSecondListing = Line(1, "SECOND.DAT", 0, 300);
inline const std::string kDiskHeader = "disk name             media protected TEVI-DOS free\n";

// The disk without the track.
Disk WithoutTrack(Disk disk, int track);

// The disk with sector r of track marked with the status the controller reported.
Disk WithStatus(Disk disk, int track, int r, std::uint8_t status);

// Every test runs the program in a fresh, empty folder "work"; the image lies beside it.
class TevigrabTest : public testing::Test {
  protected:
    TevigrabTest();

    // Runs the program with arguments in the work folder.
    test_support::ProcessResult Run(const std::vector<std::string>& arguments,
                                    test_support::RunOptions options = {});

    // Writes the image beside the work folder and runs the program on it, the extra
    // arguments after it.
    test_support::ProcessResult RunOn(const Bytes& image, std::vector<std::string> extra = {},
                                      const test_support::RunOptions& options = {});
    test_support::ProcessResult RunOn(const Disk& disk, std::vector<std::string> extra = {},
                                      const test_support::RunOptions& options = {});

    // The files the run left below the folder of the test, but the image, by their paths
    // relative to the work folder.
    FileMap Written() const;

    // Lets every user into the folders, for runs as the user nobody (RunOptions::unprivileged).
    void ShareWithAllUsers() const;

    test_support::TempDir top;
    fs::path workDir = top / "work";
    fs::path imagePath = top / "image.d88";
    test_support::RunOptions defaults;  // the options of every run but those it is given
};

}  // namespace tevigrab_test
