// TEVIGRAB end to end under the faults a user meets: an output folder that takes no new
// files, a write that fails part-way, and an image that is a folder, empty or unreadable.
// The program runs as a user whom permission bits bind, also when the tests run as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/posix_acl.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// What a folder held before a run, with the same bytes after it.
const Bytes kOldBytes = Pattern(77, 9);

// Every run is made as an unprivileged user, whom the folders of the test let in.
class TevigrabFaults : public TevigrabTest {
  protected:
    TevigrabFaults() {
        defaults.unprivileged = true;
        ShareWithAllUsers();
    }

    // Writes a volume holding files and runs the program on it, the arguments before it.
    test_support::ProcessResult RunOn(const std::vector<File>& files,
                                      const test_support::RunOptions& options = {},
                                      std::vector<std::string> arguments = {}) {
        test_support::WriteBytes(imagePath,
                                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)}));
        arguments.push_back(imagePath.string());
        return Run(arguments, options);
    }
};

const std::vector<File> kTwoFiles = {{"DATA", "BIN", Pattern(256, 1)},
                                     {"NOTES", "TXT", Pattern(10, 2)}};

TEST_F(TevigrabFaults, FolderThatTakesNoNewFilesIsReportedForEachFileAndKeepsWhatItHeld) {
    test_support::WriteBytes(workDir / "OLD.TXT", kOldBytes);
    fs::permissions(workDir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
    const auto result = RunOn(kTwoFiles);
    EXPECT_EQ(result.out, kBanner + "\n" +
                              "001 DATA.BIN     00000000-00000100 (256)\n"
                              "error: Can't create DATA.BIN: Permission denied\n"
                              "002 NOTES.TXT    00000100-0000010A (10)\n"
                              "error: Can't create NOTES.TXT: Permission denied\n" +
                              kComplete);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    const std::map<std::string, Bytes> expected = {{"OLD.TXT", kOldBytes}};
    EXPECT_EQ(Written(), expected);
}

// A file under a name from the disk that the user may not replace, or need not: it keeps
// its bytes, and the other file is written.
struct FileCase {
    const char* what;
    void (*make)(const fs::path& work);  // puts DATA.BIN into work
    bool needsRoot;                      // only root can give the file to another user
    std::string reported;                // after DATA.BIN's listing line
    int exitStatus;
    Bytes left;  // DATA.BIN's bytes afterwards
};

void PrintTo(const FileCase& testCase, std::ostream* os) { *os << testCase.what; }

class FileInTheWay : public TevigrabFaults, public testing::WithParamInterface<FileCase> {};

TEST_P(FileInTheWay, KeepsItsBytesAndTheOthersAreWritten) {
    const FileCase& test = GetParam();
    if (test.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    test.make(workDir);
    const auto result = RunOn(kTwoFiles);
    EXPECT_EQ(result.out, kBanner + "\n" + "001 DATA.BIN     00000000-00000100 (256)\n" +
                              test.reported + "002 NOTES.TXT    00000100-0000010A (10)\n" +
                              kComplete);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, test.exitStatus);
    const std::map<std::string, Bytes> expected = {{"DATA.BIN", test.left},
                                                   {"NOTES.TXT", kTwoFiles[1].contents}};
    EXPECT_EQ(Written(), expected);
}

constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

INSTANTIATE_TEST_SUITE_P(
    Files, FileInTheWay,
    testing::Values(
        FileCase{"read-only file",
                 [](const fs::path& work) {
                     test_support::WriteBytes(work / "DATA.BIN", kOldBytes);
                     fs::permissions(work / "DATA.BIN", kReadOnly);
                 },
                 false, "error: Can't create DATA.BIN: the file is read-only\n", 1, kOldBytes},
        FileCase{"read-only file holding the bytes already",
                 [](const fs::path& work) {
                     test_support::WriteBytes(work / "DATA.BIN", kTwoFiles[0].contents);
                     fs::permissions(work / "DATA.BIN", kReadOnly);
                 },
                 false, "", 0, kTwoFiles[0].contents},
        // The user may write the file, but a sticky folder lets only its owner move it.
        FileCase{"another user's file open to all, in a sticky folder",
                 [](const fs::path& work) {
                     test_support::WriteBytes(work / "DATA.BIN", kOldBytes);
                     fs::permissions(work / "DATA.BIN", fs::perms::all & ~(fs::perms::owner_exec |
                                                                           fs::perms::group_exec |
                                                                           fs::perms::others_exec));
                     fs::permissions(work, fs::perms::all | fs::perms::sticky_bit);
                 },
                 true, "error: Can't create DATA.BIN: Operation not permitted\n", 1, kOldBytes}),
    test_support::ByWhat());

TEST_F(TevigrabFaults, WriteThatFailsPartWayIsReportedAndTheFilesBeforeAndAfterAreWhole) {
    constexpr long kLimit = 256 * 1024;  // a quarter of BIG.BIN; the others fit
    const std::vector<File> files = {{"FIRST", "BIN", Pattern(3000, 1)},
                                     {"BIG", "BIN", Pattern(1000000, 2)},
                                     {"LAST", "BIN", Pattern(500, 3)}};
    test_support::WriteBytes(workDir / "KEEP.TXT", kOldBytes);
    test_support::RunOptions limited;
    limited.fileSizeLimit = kLimit;
    const auto result = RunOn(files, limited);
    EXPECT_EQ(result.out, kBanner + "\n" +
                              "001 FIRST.BIN    00000000-00000BB8 (3000)\n"
                              "002 BIG.BIN      00000BB8-000F4DF8 (1000000)\n"
                              "error: Can't write BIG.BIN: File too large\n"
                              "003 LAST.BIN     000F4DF8-000F4FEC (500)\n" +
                              kComplete);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 1);
    // BIG.BIN is not left half written.
    const std::map<std::string, Bytes> expected = {
        {"FIRST.BIN", files[0].contents}, {"LAST.BIN", files[2].contents}, {"KEEP.TXT", kOldBytes}};
    EXPECT_EQ(Written(), expected);
}

const std::string kTwoListed =
    "001 DATA.BIN     00000000-00000100 (256)\n"
    "002 NOTES.TXT    00000100-0000010A (10)\n";

// Gives the owner back every permission on folder and the folders in it, so that what the
// run left can be read.
void GiveBackAccess(const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory())
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
}

// A replaced file keeps its group where the user may give it that group: the user is a
// member. Of another group, it takes the user's own.
TEST_F(TevigrabFaults, ReplacedFileKeepsItsGroupWhereTheUserIsAMember) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make the user nobody a member of a group";
    constexpr unsigned kNobody = 65534;
    constexpr unsigned kMember = 4242;    // a group nobody is a member of in the run
    constexpr unsigned kStranger = 4343;  // one it is not
    const std::map<std::string, unsigned> groups = {{"DATA.BIN", kMember},
                                                    {"NOTES.TXT", kStranger}};
    for (const auto& [name, group] : groups) {
        test_support::WriteBytes(workDir / name, kOldBytes);
        ASSERT_EQ(chown((workDir / name).c_str(), kNobody, group), 0);
    }
    test_support::RunOptions options;
    options.nobodysGroups = {kMember};
    const auto result = RunOn(kTwoFiles, options);
    EXPECT_EQ(result.out, kBanner + "\n" + kTwoListed + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    const std::map<std::string, Bytes> expected = {{"DATA.BIN", kTwoFiles[0].contents},
                                                   {"NOTES.TXT", kTwoFiles[1].contents}};
    EXPECT_EQ(Written(), expected);
    const std::map<std::string, unsigned> kept = {{"DATA.BIN", kMember}, {"NOTES.TXT", kNobody}};
    for (const auto& [name, group] : kept) {
        struct stat status {};
        ASSERT_EQ(stat((workDir / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, kNobody) << name;
        EXPECT_EQ(status.st_gid, group) << name;
    }
}

// A file the user may write but not read keeps its ACL: it is read by the file's name.
TEST_F(TevigrabFaults, AclOfAFileTheUserMayNotReadIsKept) {
    const fs::path path = workDir / "DATA.BIN";
    test_support::WriteBytes(path, kOldBytes);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);  // the user's own
    }
    const bool kept = posix_acl::Set(path, {{posix_acl::Tag::kOwner, 2},
                                            {posix_acl::Tag::kUser, 4, 4242},
                                            {posix_acl::Tag::kOwningGroup, 0},
                                            {posix_acl::Tag::kMask, 4},
                                            {posix_acl::Tag::kOthers, 0}});
    if (!kept) GTEST_SKIP() << "no POSIX ACLs here";
    const posix_acl::Bytes acl = posix_acl::Get(path);
    const auto result = RunOn(kTwoFiles);
    EXPECT_EQ(result.out, kBanner + "\n" + kTwoListed + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(posix_acl::Get(path), acl);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_write | fs::perms::group_read);
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
    const std::map<std::string, Bytes> expected = {{"DATA.BIN", kTwoFiles[0].contents},
                                                   {"NOTES.TXT", kTwoFiles[1].contents}};
    EXPECT_EQ(Written(), expected);
}

// An output folder the user may write but not read, or may not reach at all: the first
// takes the files, and a list-only run needs no folder.
struct FolderCase {
    const char* what;
    void (*make)(const fs::path& work);  // run in work
    std::vector<std::string> arguments;  // before the image
    std::string out;                     // after the banner
    int exitStatus;
    std::map<std::string, Bytes> files;  // below work afterwards
};

void PrintTo(const FolderCase& testCase, std::ostream* os) { *os << testCase.what; }

class OutputFolder : public TevigrabFaults, public testing::WithParamInterface<FolderCase> {};

TEST_P(OutputFolder, TakesTheFilesIfTheUserMayWriteThere) {
    const FolderCase& test = GetParam();
    test.make(workDir);
    const auto result = RunOn(kTwoFiles, {}, test.arguments);
    EXPECT_EQ(result.out, kBanner + test.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, test.exitStatus);
    GiveBackAccess(workDir);
    EXPECT_EQ(Written(), test.files);
}

constexpr fs::perms kWriteOnly = fs::perms::owner_write | fs::perms::owner_exec |
                                 fs::perms::group_write | fs::perms::group_exec |
                                 fs::perms::others_write | fs::perms::others_exec;
constexpr fs::perms kEnterOnly =
    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// work/locked/inner, in a folder no one may enter.
void MakeUnreachable(const fs::path& work) {
    fs::create_directories(work / "locked" / "inner");
    fs::permissions(work / "locked", fs::perms::none);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, OutputFolder,
    testing::Values(FolderCase{"current folder the user may write but not read",
                               [](const fs::path& work) { fs::permissions(work, kWriteOnly); },
                               {},
                               "\n" + kTwoListed + kComplete,
                               0,
                               {{"DATA.BIN", kTwoFiles[0].contents},
                                {"NOTES.TXT", kTwoFiles[1].contents}}},
                    FolderCase{"folder named that the user may write but not read",
                               [](const fs::path& work) {
                                   fs::create_directory(work / "drop");
                                   fs::permissions(work / "drop", kWriteOnly);
                               },
                               {"-C", "drop"},
                               "\n" + kTwoListed + kComplete,
                               0,
                               {{"drop/DATA.BIN", kTwoFiles[0].contents},
                                {"drop/NOTES.TXT", kTwoFiles[1].contents}}},
                    FolderCase{"list only, in a folder no one may read",
                               [](const fs::path& work) { fs::permissions(work, kEnterOnly); },
                               {"-l"},
                               "\n" + kTwoListed + kComplete,
                               0,
                               {}},
                    FolderCase{"list only, naming a folder that cannot be reached",
                               MakeUnreachable,
                               {"-l", "-C", "locked/inner"},
                               "\n" + kTwoListed + kComplete,
                               0,
                               {}},
                    FolderCase{"folder named that cannot be reached",
                               MakeUnreachable,
                               {"-C", "locked/inner"},
                               "\nerror: Can't open directory locked/inner: Permission denied\n",
                               2,
                               {}}),
    test_support::ByWhat());

// An image the program cannot use, made at path.
struct ImageFault {
    const char* what;
    void (*make)(const fs::path& path);
    const char* reason;  // why it cannot be opened; null when it opens, but holds no volume
    const char* noImage = nullptr;  // why it is no D88 image, when it is none
    bool folder = false;            // the error is followed by the hint that -x reads folders
};

void PrintTo(const ImageFault& fault, std::ostream* os) { *os << fault.what; }

class BadImage : public TevigrabFaults, public testing::WithParamInterface<ImageFault> {};

TEST_P(BadImage, StopsWithItsMessageAndWritesNothing) {
    test_support::WriteBytes(workDir / "OLD.TXT", kOldBytes);
    GetParam().make(imagePath);
    const auto result = Run({imagePath.string()});
    EXPECT_EQ(result.out,
              kBanner +
                  (GetParam().reason == nullptr ? "\nerror: not TEVI-DOS format\n"
                                                : "error: Can't open " + imagePath.string() + ": " +
                                                      GetParam().reason + "\n") +
                  (GetParam().folder ? "hint: -x reads the images in a folder (TEVIGRAB -x " +
                                           imagePath.string() + ")\n"
                                     : ""));
    EXPECT_EQ(result.err, GetParam().noImage == nullptr
                              ? ""
                              : "TEVIGRAB: note: " + imagePath.string() +
                                    " is no D88 image: " + GetParam().noImage + "\n");
    EXPECT_EQ(result.exitStatus, 2);
    const std::map<std::string, Bytes> expected = {{"OLD.TXT", kOldBytes}};
    EXPECT_EQ(Written(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Images, BadImage,
    testing::Values(ImageFault{"a folder", [](const fs::path& path) { fs::create_directory(path); },
                               std::strerror(EISDIR), nullptr, true},
                    ImageFault{"an empty file",
                               [](const fs::path& path) { test_support::WriteBytes(path, {}); },
                               nullptr, "empty file"},
                    // A whole volume, so that only the permissions stop the program.
                    ImageFault{"a volume the user may not read",
                               [](const fs::path& path) {
                                   test_support::WriteBytes(
                                       path, d88_writer::ImageBytes(
                                                 {tevidos_writer::VolumeDisk(kTwoFiles)}));
                                   fs::permissions(path, fs::perms::owner_write);
                               },
                               std::strerror(EACCES)}),
    test_support::ByWhat());

}  // namespace
