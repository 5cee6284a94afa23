// TEVIGRAB end to end, writing into the folder: failed writes, older copies replaced whole
// and what reaches them kept as it was, what else stands under a name, the image never
// written, races with other programs and with other runs, and protections kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/posix_acl.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabFolder = TevigrabTest;

// A write that fails part-way (a file size limit): the name keeps what it held, which is
// nothing for a new file, and no other file is left behind.
struct WriteFailureCase {
    const char* what;
    bool olderCopy;            // the folder holds an older PROG.bin
    bool olderBefore = false;  // and an older DATA.BIN, replaced just before it
};

void PrintTo(const WriteFailureCase& testCase, std::ostream* os) { *os << testCase.what; }

// What the system says of a write past the file size limit.
const std::string kTooLarge = Reason(EFBIG, "General failure.");

class FailedWrite : public TevigrabTest, public testing::WithParamInterface<WriteFailureCase> {};

TEST_P(FailedWrite, IsReportedAndTheNameKeepsWhatItHeld) {
    const Bytes older = Pattern(900, 8);
    if (GetParam().olderCopy) test_support::WriteBytes(workDir / "PROG.bin", older);
    if (GetParam().olderBefore) test_support::WriteBytes(workDir / "DATA.BIN", Pattern(900, 9));
    test_support::RunOptions limited;
    limited.fileSizeLimit = 1000;  // PROG.bin is larger; the others and the older copy fit
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"bin"}, limited);
    EXPECT_EQ(result.out, kBanner + "\n" + "001 DATA.BIN     00000000-00000100 (256)\n" +
                              "004 PROG.bin     000006DF-0001184F (70000)\n" +
                              "error: Can't write PROG.bin: " + kTooLarge + "\n" +
                              "005 EMPTY.BIN    0001184F-0001184F (0)\n" + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    FileMap expected = {{"DATA.BIN", kFiles[0].contents}, {"EMPTY.BIN", {}}};
    if (GetParam().olderCopy) expected["PROG.bin"] = older;
    EXPECT_EQ(Written(), Stored(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FailedWrite,
    testing::Values(WriteFailureCase{"new file", false},
                    WriteFailureCase{"older copy in the folder", true},
                    WriteFailureCase{"older copies of it and of the file before", true, true}),
    test_support::ByWhat());

// When a file was last changed, and which file a name reaches.
struct FileStamp {
    ino_t inode;
    std::int64_t modified;  // seconds since the epoch
};

FileStamp StampOf(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path.string());
    return {status.st_ino, status.st_mtime};
}

TEST_F(TevigrabFolder, ReExtractionReplacesOlderCopiesAndLeavesIdenticalFilesAlone) {
    test_support::WriteBytes(workDir / "DATA.BIN", kFiles[0].contents);     // identical
    test_support::WriteBytes(workDir / "MYFILE.TXT", Pattern(700, 5));      // shorter
    test_support::WriteBytes(workDir / Stored("README."), Pattern(90, 6));  // longer
    test_support::WriteBytes(workDir / "PROG.bin", Pattern(70000, 7));      // as long, other bytes
    test_support::WriteBytes(workDir / "EMPTY.BIN", {});                    // identical, empty
    // Long ago, so that a rewrite would show.
    const auto longAgo = fs::last_write_time(workDir / "DATA.BIN") - std::chrono::hours(24 * 365);
    fs::last_write_time(workDir / "DATA.BIN", longAgo);
    const FileStamp identical = StampOf(workDir / "DATA.BIN");
    // A file the user made private stays private.
    fs::permissions(workDir / "MYFILE.TXT", fs::perms::owner_read | fs::perms::owner_write);

    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles));
    EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(FirstDiskFiles("")));  // and no other file beside them
    const FileStamp after = StampOf(workDir / "DATA.BIN");
    EXPECT_EQ(after.inode, identical.inode);
    EXPECT_EQ(after.modified, identical.modified);
    if (!test_support::TargetIsWindows()) {
        // Windows files carry no permission bits; there the folder's permissions apply.
        EXPECT_EQ(fs::status(workDir / "MYFILE.TXT").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

// Free names and older copies in turn: each file is written, whichever came before it, and
// the folder holds nothing else.
TEST_F(TevigrabFolder, FreeNamesAndOlderCopiesInTurnAreAllWritten) {
    test_support::WriteBytes(workDir / "MYFILE.TXT", Pattern(700, 5));
    test_support::WriteBytes(workDir / "PROG.bin", Pattern(10, 7));
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles));
    EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(FirstDiskFiles("")));
}

// What a re-extraction over older copies of every file of kFiles finds: each copy's
// bytes differ from the new file's, some shorter and some longer.
Bytes OlderCopy(std::size_t index) { return Pattern(1000, static_cast<std::uint8_t>(20 + index)); }

const std::string kFirstReplaced = kFileNames[0];

// Each reaches the older copies in work in its own way before the run, and returns the
// check, made after it, that what it reaches is as it was.
std::function<void()> LinkOutside(const fs::path& work) {
    auto outside = std::make_shared<test_support::TempDir>();
    fs::create_hard_link(work / kFirstReplaced, *outside / kFirstReplaced);
    return
        [outside] { EXPECT_EQ(test_support::ReadBytes(*outside / kFirstReplaced), OlderCopy(0)); };
}

std::function<void()> HoldOpen(const fs::path& work) {
    const int file = open((work / kFirstReplaced).c_str(), O_RDONLY);
    if (file < 0) throw std::runtime_error("cannot open " + kFirstReplaced);
    return [file] {
        Bytes read(OlderCopy(0).size() + 1);
        const ssize_t got = pread(file, read.data(), read.size(), 0);
        read.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        close(file);
        EXPECT_EQ(read, OlderCopy(0));
    };
}

// Mapped, as an emulator may hold a disk file, with no descriptor left open.
std::function<void()> MapAlone(const fs::path& work) {
    const std::size_t size = OlderCopy(0).size();
    const int file = open((work / kFirstReplaced).c_str(), O_RDONLY);
    void* const mapped =
        file < 0 ? MAP_FAILED : mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
    if (file >= 0) close(file);
    if (mapped == MAP_FAILED) throw std::runtime_error("cannot map " + kFirstReplaced);
    return [mapped, size] {
        const auto* const bytes = static_cast<const std::uint8_t*>(mapped);
        EXPECT_EQ(Bytes(bytes, bytes + size), OlderCopy(0));
        munmap(mapped, size);
    };
}

std::function<void()> MarkWithAttribute(const fs::path& work) {
    if (setxattr((work / kFirstReplaced).c_str(), "user.test", "old", 3, 0) != 0) {
        throw std::runtime_error("cannot set user.test on " + kFirstReplaced);
    }
    return [work] {
        for (const auto& entry : fs::directory_iterator(work)) {
            EXPECT_LT(getxattr(entry.path().c_str(), "user.test", nullptr, 0), 0)
                << entry.path().filename() << " carries the replaced file's attribute";
        }
    };
}

std::function<void()> AlternatePermissions(const fs::path& work) {
    std::map<std::string, fs::perms> modes;
    const fs::perms readable = fs::perms::group_read | fs::perms::others_read;
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        const std::string name = Stored(kFileNames[i]);
        modes[name] = fs::perms::owner_read | fs::perms::owner_write |
                      (i % 2 == 0 ? fs::perms::none : readable);
        fs::permissions(work / name, modes[name]);
    }
    return [work, modes] {
        for (const auto& [name, mode] : modes) {
            EXPECT_EQ(fs::status(work / name).permissions(), mode) << name;
        }
    };
}

// An ACL that lets the user nobody read and write, on every other file: the group bits
// show its mask, rw-, though the group itself may only read.
const std::vector<posix_acl::Entry> kNobodyMayWrite = {{posix_acl::Tag::kOwner, 6},
                                                       {posix_acl::Tag::kUser, 6, 65534},
                                                       {posix_acl::Tag::kOwningGroup, 4},
                                                       {posix_acl::Tag::kMask, 6},
                                                       {posix_acl::Tag::kOthers, 0}};

std::function<void()> GrantByAcl(const fs::path& work) {
    std::map<std::string, posix_acl::Bytes> acls;
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        const std::string name = Stored(kFileNames[i]);
        if (i % 2 == 0 && posix_acl::Set(work / name, kNobodyMayWrite)) {
            acls[name] = posix_acl::Get(work / name);
        }
    }
    return [work, acls] {
        for (const std::string& name : kFileNames) {
            const auto acl = acls.find(name);
            EXPECT_EQ(posix_acl::Get(work / name),
                      acl != acls.end() ? acl->second : posix_acl::Bytes())
                << name;
            if (acl != acls.end()) {
                EXPECT_EQ(fs::status(work / name).permissions(),
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write)
                    << name;
            }
        }
    };
}

// Given to another user and group, by root: the replacement is theirs still, and the other
// files stay root's.
std::function<void()> GiveAway(const fs::path& work) {
    constexpr uid_t kNobody = 65534;
    if (chown((work / kFirstReplaced).c_str(), kNobody, kNobody) != 0) {
        throw std::runtime_error("cannot give " + kFirstReplaced + " away");
    }
    return [work] {
        for (const auto& entry : fs::directory_iterator(work)) {
            const bool given = entry.path().filename() == kFirstReplaced;
            struct stat status {};
            EXPECT_EQ(lstat(entry.path().c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, given ? kNobody : geteuid()) << entry.path().filename();
            EXPECT_EQ(status.st_gid, given ? kNobody : getegid()) << entry.path().filename();
        }
    };
}

struct OlderCopiesCase {
    const char* what;
    std::function<void()> (*reach)(const fs::path& work);
    const char* notUnderWine;  // why the case cannot hold there, if it cannot
    bool needsRoot = false;    // only root may give a file to another user
    bool needsAcls = false;    // the folder's file system must keep POSIX ACLs
};

// True when the file system of folder keeps POSIX ACLs.
bool KeepsAcls(const fs::path& folder) {
    const fs::path probe = folder / "acl-probe";
    test_support::WriteBytes(probe, {});
    const bool keeps = posix_acl::Set(probe, kNobodyMayWrite);
    fs::remove(probe);
    return keeps;
}

void PrintTo(const OlderCopiesCase& testCase, std::ostream* os) { *os << testCase.what; }

class OverOlderCopies : public TevigrabTest, public testing::WithParamInterface<OlderCopiesCase> {};

// A file replaced may lend its inode to the next one: only when nothing else reaches it.
TEST_P(OverOlderCopies, EveryFileIsNewAndWhatReachedTheOldOnesIsAsItWas) {
    if (GetParam().notUnderWine != nullptr && test_support::TargetIsWindows()) {
        GTEST_SKIP() << GetParam().notUnderWine;
    }
    if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    if (GetParam().needsAcls && !KeepsAcls(workDir)) GTEST_SKIP() << "no POSIX ACLs here";
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        test_support::WriteBytes(workDir / Stored(kFileNames[i]), OlderCopy(i));
    }
    const std::function<void()> check = GetParam().reach(workDir);
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles));
    EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(FirstDiskFiles("")));  // and no temporary file beside them
    check();
}

INSTANTIATE_TEST_SUITE_P(
    Reaches, OverOlderCopies,
    testing::Values(OlderCopiesCase{"hard link outside the folder", LinkOutside, nullptr},
                    OlderCopiesCase{"descriptor held open", HoldOpen, nullptr},
                    OlderCopiesCase{"mapping without a descriptor", MapAlone, nullptr},
                    OlderCopiesCase{"user attribute", MarkWithAttribute, nullptr},
                    OlderCopiesCase{"permission bits 0600 and 0644 in turn", AlternatePermissions,
                                    "Windows files carry no permission bits"},
                    OlderCopiesCase{"another user's file", GiveAway,
                                    "wine makes every file it writes its own Unix user's", true},
                    OlderCopiesCase{"POSIX ACL on every other file", GrantByAcl,
                                    "Windows files carry no POSIX ACLs", false, true}),
    test_support::ByWhat());

// Something standing at a file's name before the run.
struct AtTheNameCase {
    const char* what;
    void (*make)(const fs::path& top);  // puts it at top/work/DATA.BIN
    const char* notUnderWine;           // why the case cannot hold there, if it cannot
};

void PrintTo(const AtTheNameCase& testCase, std::ostream* os) { *os << testCase.what; }

void SymlinkToOutside(const fs::path& top) {
    fs::create_symlink("../outside.bin", top / "work" / "DATA.BIN");
}

void SymlinkToNothing(const fs::path& top) {
    fs::create_symlink("../nowhere", top / "work" / "DATA.BIN");
}

// Something other than a file at a name: replaced by the file, never followed or opened.
class InTheWay : public TevigrabTest, public testing::WithParamInterface<AtTheNameCase> {};

TEST_P(InTheWay, IsReplacedByTheFile) {
    if (GetParam().notUnderWine != nullptr && test_support::TargetIsWindows()) {
        GTEST_SKIP() << GetParam().notUnderWine;
    }
    const Bytes outside = Pattern(50, 9);
    test_support::WriteBytes(top / "outside.bin", outside);
    GetParam().make(top.Path());
    const Bytes image = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
    const auto result = RunOn(image, {"BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + "001 DATA.BIN     00000000-00000100 (256)\n" +
                              "004 PROG.bin     000006DF-0001184F (70000)\n" +
                              "005 EMPTY.BIN    0001184F-0001184F (0)\n" + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(fs::is_symlink(workDir / "DATA.BIN"));
    EXPECT_EQ(Written(), Stored(FileMap{{"DATA.BIN", kFiles[0].contents},
                                        {"PROG.bin", kFiles[3].contents},
                                        {"EMPTY.BIN", {}},
                                        {"../outside.bin", outside}}));
    EXPECT_EQ(test_support::ReadBytes(imagePath), image);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, InTheWay,
    testing::Values(
        AtTheNameCase{"link to a file outside the folder", SymlinkToOutside, nullptr},
        AtTheNameCase{
            "link to the image",
            [](const fs::path& top) {
                fs::create_symlink("../image.d88", top / "work" / "DATA.BIN");
            },
            "wine opens a link only through, so the link reads as the image itself and is left "
            "alone (\"Can't create\")"},
        AtTheNameCase{"link to nothing", SymlinkToNothing, nullptr},
        AtTheNameCase{"named pipe",
                      [](const fs::path& top) {
                          if (mkfifo((top / "work" / "DATA.BIN").c_str(), 0600) != 0) {
                              throw std::runtime_error("mkfifo failed");
                          }
                      },
                      "Windows folders hold no named pipes"}),
    test_support::ByWhat());

// A pipe pushed out of a file's way is only removed, never opened: a reader waiting on it
// would see a writer come and go, and a device could act on being opened.
TEST_F(TevigrabFolder, NamedPipeInTheWayIsNeverOpened) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "Windows folders hold no named pipes";
    const fs::path pipe = workDir / "DATA.BIN";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // With a reader there, a writer's open succeeds, so an open would show.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(inotify_add_watch(opens, pipe.c_str(), IN_OPEN), 0);
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"BIN"});
    EXPECT_EQ(result.exitStatus, 0);
    char events[4096];
    EXPECT_LT(read(opens, events, sizeof events), 0) << "the pipe was opened";
    close(opens);
    close(reader);
    EXPECT_EQ(Written(), (FileMap{{"DATA.BIN", kFiles[0].contents},
                                  {"PROG.bin", kFiles[3].contents},
                                  {"EMPTY.BIN", {}}}));
}

// The image read is never replaced or written, whatever name the disk gives a file and
// whatever names the image and the folder are reached by.
struct OwnImageCase {
    const char* what;
    std::string fileName;                  // a file on the disk, one byte long
    std::vector<std::string> arguments;    // the image path, as the run gives it, last
    void (*prepare)(const fs::path& top);  // makes the names the run uses
};

void PrintTo(const OwnImageCase& testCase, std::ostream* os) { *os << testCase.what; }

class OwnImage : public TevigrabTest, public testing::WithParamInterface<OwnImageCase> {};

TEST_P(OwnImage, IsLeftWithEveryByte) {
    const OwnImageCase& test = GetParam();
    const std::size_t dot = test.fileName.find('.');
    const std::vector<File> files = {
        {"FIRST", "BIN", Pattern(10, 1)},
        {test.fileName.substr(0, dot), test.fileName.substr(dot + 1), Pattern(1, 2)},
        {"LAST", "BIN", Pattern(10, 3)}};
    const Bytes image = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)});
    test_support::WriteBytes(workDir / "self.d88", image);
    test.prepare(top.Path());
    const auto result = Run(test.arguments);
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "FIRST.BIN", 0, 10) +
                              Line(2, test.fileName, 10, 1) + "error: Can't create " +
                              test.fileName + ": it is the image being read\n" +
                              Line(3, "LAST.BIN", 11, 10) + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(test_support::ReadBytes(workDir / "self.d88"), image);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OwnImage,
    testing::Values(OwnImageCase{"disk file named like the image, run in its folder",
                                 "self.d88",
                                 {"self.d88"},
                                 [](const fs::path&) {}},
                    OwnImageCase{"hard link to the image under a disk file's name",
                                 "LINKED.D88",
                                 {"self.d88"},
                                 [](const fs::path& top) {
                                     fs::create_hard_link(top / "work" / "self.d88",
                                                          top / "work" / "LINKED.D88");
                                 }},
                    OwnImageCase{"output folder named by another path",
                                 "self.d88",
                                 {"-C", "../again", "--", "self.d88"},
                                 [](const fs::path& top) {
                                     fs::create_directory_symlink("work", top / "again");
                                 }}),
    test_support::ByWhat());

// What stands under a file's name and is left as it is: the file cannot be created there,
// and the others are written.
struct LeftAloneCase {
    const char* what;
    void (*make)(const fs::path& work);  // puts it at work/DATA.BIN
    bool rootMayWrite;                   // root passes where permission bits stop others
    Bytes left;                          // DATA.BIN's bytes afterwards; empty for no file
    const char* reason;                  // why DATA.BIN cannot be created
};

void PrintTo(const LeftAloneCase& testCase, std::ostream* os) { *os << testCase.what; }

class LeftAlone : public TevigrabTest, public testing::WithParamInterface<LeftAloneCase> {};

TEST_P(LeftAlone, CannotBeCreatedAndTheOthersAreWritten) {
    if (GetParam().rootMayWrite && !test_support::TargetIsWindows() && geteuid() == 0) {
        GTEST_SKIP() << "root may write any file: tevigrab_faults_test runs this as another user";
    }
    GetParam().make(workDir);
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + "001 DATA.BIN     00000000-00000100 (256)\n" +
                              "error: Can't create DATA.BIN: " + GetParam().reason + "\n" +
                              Line(4, "PROG.bin", 1759, 70000) + Line(5, "EMPTY.BIN", 71759, 0) +
                              kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    FileMap expected = {{"PROG.bin", kFiles[3].contents}, {"EMPTY.BIN", {}}};
    if (!GetParam().left.empty()) expected["DATA.BIN"] = GetParam().left;
    EXPECT_EQ(Written(), Stored(expected));
}

INSTANTIATE_TEST_SUITE_P(Entries, LeftAlone,
                         testing::Values(LeftAloneCase{"folder",
                                                       [](const fs::path& work) {
                                                           fs::create_directory(work / "DATA.BIN");
                                                       },
                                                       false,
                                                       {},
                                                       "a folder of that name exists"},
                                         LeftAloneCase{
                                             "read-only file",
                                             [](const fs::path& work) {
                                                 test_support::WriteBytes(work / "DATA.BIN",
                                                                          Pattern(20, 8));
                                                 fs::permissions(work / "DATA.BIN",
                                                                 fs::perms::owner_read |
                                                                     fs::perms::group_read |
                                                                     fs::perms::others_read);
                                             },
                                             true, Pattern(20, 8), "the file is read-only"}),
                         test_support::ByWhat());

// Another process renaming files in the folder while the program writes them, or a fault
// at the worst moment, played by a library preloaded into the program just before one of
// its calls: whatever comes to stand under the temporary name or under a file's name, no
// name gets another's file, and no file of another's is written or removed.
struct RaceCase {
    const char* what;
    const char* race;  // TEVI_RACE: the call, the name and what is done before it
    std::string out;   // after the banner; ".TEVIGRAB-*" stands for a temporary name
    int exitStatus;
    FileMap left;             // the folder afterwards, named likewise
    bool olderCopies = true;  // the folder holds older copies of the three files
    std::string err = "";     // on standard error
};

void PrintTo(const RaceCase& testCase, std::ostream* os) { *os << testCase.what; }

const std::vector<File> kRacedFiles = {
    {"A", "TXT", Pattern(300, 1)}, {"B", "TXT", Pattern(400, 2)}, {"C", "TXT", Pattern(500, 3)}};
const std::string kRacedA = Line(1, "A.TXT", 0, 300);
const std::string kRacedB = Line(2, "B.TXT", 300, 400);
const std::string kRacedC = Line(3, "C.TXT", 700, 500);

// What the folder holds of each file before the run.
Bytes OlderRaced(std::size_t index) {
    return Pattern(100 + index, static_cast<std::uint8_t>(40 + index));
}

const std::string kRacersText = "the racer's file\n";
const Bytes kRacersFile(kRacersText.begin(), kRacersText.end());

// The text with every temporary name the program makes as ".TEVIGRAB-*".
std::string WithTemporaryNamesShown(std::string text) {
    const std::string prefix = ".TEVIGRAB-";
    for (std::size_t at = text.find(prefix); at != std::string::npos;
         at = text.find(prefix, at + 1)) {
        const std::size_t end = text.find(".tmp", at);
        if (end != std::string::npos) text.replace(at, end + 4 - at, ".TEVIGRAB-*");
    }
    return text;
}

const std::string kChangedMeanwhile =
    "error: Can't write B.TXT: another program changed it meanwhile\n";
const std::string kBNotWritten = "TEVIGRAB: interrupted; B.TXT was not written\n";
const std::string kAnothersTemporary =
    "warning: could not remove the temporary file .TEVIGRAB-*: it holds another program's file\n";

class Race : public TevigrabTest, public testing::WithParamInterface<RaceCase> {};

TEST_P(Race, NoNameGetsAnothersFileAndNoFileOfAnothersIsTouched) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the race is played through the C library of the Linux build";
    }
    const RaceCase& test = GetParam();
    for (std::size_t i = 0; test.olderCopies && i < kRacedFiles.size(); ++i) {
        test_support::WriteBytes(workDir / (kRacedFiles[i].name + ".TXT"), OlderRaced(i));
    }
    test_support::RunOptions options;
    options.environment = RaceEnvironment(test.race);
    const auto result = RunOn(tevidos_writer::VolumeDisk(kRacedFiles), {}, options);
    EXPECT_EQ(WithTemporaryNamesShown(result.out), kBanner + test.out);
    EXPECT_EQ(result.exitStatus, test.exitStatus);
    FileMap left;
    for (const auto& [name, bytes] : Written()) left[WithTemporaryNamesShown(name)] = bytes;
    EXPECT_EQ(left, test.left);
    EXPECT_EQ(result.err, test.err);
}

const FileMap kAllRaced = {{"A.TXT", kRacedFiles[0].contents},
                           {"B.TXT", kRacedFiles[1].contents},
                           {"C.TXT", kRacedFiles[2].contents}};
// Every file written but B.TXT, which holds the racer's file.
const FileMap kRacersB = {
    {"A.TXT", kRacedFiles[0].contents}, {"B.TXT", kRacersFile}, {"C.TXT", kRacedFiles[2].contents}};

INSTANTIATE_TEST_SUITE_P(
    Races, Race,
    testing::Values(
        // B.TXT's new bytes, whole, are taken away before they take its name: B.TXT keeps
        // its old bytes, and the racer's file its name.
        RaceCase{
            "temporary file moved away and another put in its place before the exchange",
            "renameat2 B.TXT move-temporary",
            "\n" + kRacedA + kRacedB + kChangedMeanwhile + kAnothersTemporary + kRacedC + kComplete,
            1,
            {{"A.TXT", kRacedFiles[0].contents},
             {"B.TXT", OlderRaced(1)},
             {"C.TXT", kRacedFiles[2].contents},
             {"moved_away", kRacedFiles[1].contents},
             {".TEVIGRAB-*", kRacersFile}}},
        // Anyone who may write the folder saw A.TXT's temporary name, and takes the names it
        // foretells before B.TXT is replaced: each temporary name is drawn afresh.
        RaceCase{"temporary names foretold by the first taken in advance",
                 "fstatat B.TXT take-temporary-names",
                 "\n" + kRacedA + kRacedB + kRacedC + kComplete, 0,
                 With(kAllRaced, {{".TEVIGRAB-*", kRacersFile}})},
        // The name's file is replaced twice by another program, before and after the
        // exchange: the first of its files, which the exchange pushed out, stays under the
        // temporary name, and is named.
        RaceCase{
            "another file put under the name before the exchange and another after",
            "renameat2 B.TXT replace-name+again-after",
            "\n" + kRacedA + kRacedB + kChangedMeanwhile + kAnothersTemporary + kRacedC + kComplete,
            1, With(kRacersB, {{".TEVIGRAB-*", kRacersFile}})},
        // What the exchange pushes out is not the file B.TXT held when it was looked at: it
        // gets its name back.
        RaceCase{"another file put under the name before the exchange",
                 "renameat2 B.TXT replace-name",
                 "\n" + kRacedA + kRacedB + kChangedMeanwhile + kRacedC + kComplete, 1, kRacersB},
        RaceCase{"another file put under a new file's name while its write fails",
                 "write B.TXT replace-name+fail",
                 "\n" + kRacedA + kRacedB + "error: Can't write B.TXT: Input/output error\n" +
                     kRacedC + kComplete,
                 1, kRacersB, false},
        RaceCase{"another file put under a new file's name as an interrupt comes",
                 "write B.TXT replace-name+interrupt",
                 "\n" + kRacedA + kRacedB,
                 128 + SIGINT,
                 {{"A.TXT", kRacedFiles[0].contents}, {"B.TXT", kRacersFile}},
                 false,
                 kBNotWritten},
        // Another program's file moved onto the name just after the exchange, which took
        // the new copy's last name: it stays, and the old file pushed out goes.
        RaceCase{"another file moved onto the name just after the exchange",
                 "after-renameat2 B.TXT replace-name",
                 "\n" + kRacedA + kRacedB + kChangedMeanwhile + kRacedC + kComplete, 1, kRacersB},
        // A new file is asked which it is only when it must be removed: one whose identity
        // cannot be told then stays, since it could be another's, and is named.
        RaceCase{
            "new file that cannot be told apart when its write fails",
            "write B.TXT fail+fail-fstat",
            "\n" + kRacedA + kRacedB + "error: Can't write B.TXT: Input/output error\n" +
                "warning: could not remove the unfinished file B.TXT: Input/output error\n" +
                kRacedC + kComplete,
            1,
            {{"A.TXT", kRacedFiles[0].contents}, {"B.TXT", {}}, {"C.TXT", kRacedFiles[2].contents}},
            false},
        RaceCase{"new file that cannot be told apart when an interrupt comes",
                 "write B.TXT fail-fstat+interrupt",
                 "\n" + kRacedA + kRacedB,
                 128 + SIGINT,
                 {{"A.TXT", kRacedFiles[0].contents}, {"B.TXT", {}}},
                 false,
                 kBNotWritten},
        RaceCase{"temporary file that cannot be told apart once made",
                 "fstat .TEVIGRAB-* fail",
                 "\n" + kRacedA + "error: Can't create A.TXT: Input/output error\n" + kRacedB +
                     kRacedC + kComplete,
                 1,
                 {{"A.TXT", OlderRaced(0)},
                  {"B.TXT", kRacedFiles[1].contents},
                  {"C.TXT", kRacedFiles[2].contents}}},
        RaceCase{"crash while a new file is written",
                 "write B.TXT crash",
                 "\n" + kRacedA + kRacedB,
                 128 + SIGILL,
                 {{"A.TXT", kRacedFiles[0].contents}},
                 false},
        // The new copies of files already there have no name until they are whole.
        RaceCase{"crash while a replacement is written",
                 "write .TEVIGRAB-* crash",
                 "\n" + kRacedA,
                 128 + SIGILL,
                 {{"A.TXT", OlderRaced(0)}, {"B.TXT", OlderRaced(1)}, {"C.TXT", OlderRaced(2)}}},
        RaceCase{
            "temporary file that cannot be removed", "unlinkat .TEVIGRAB-* fail",
            "\n" + kRacedA +
                "warning: could not remove the temporary file .TEVIGRAB-*: Input/output error\n" +
                kRacedB + kRacedC + kComplete,
            1, With(kAllRaced, {{".TEVIGRAB-*", OlderRaced(0)}})}),
    test_support::ByWhat());

// Two images with a file of one name; the program that runs them.
struct TwoImages {
    test_support::TempDir folder;
    fs::path first = folder / "first.d88";
    fs::path second = folder / "second.d88";
    std::vector<std::string> program =
        test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT);

    TwoImages(const std::vector<File>& firstFiles, const std::vector<File>& secondFiles) {
        test_support::WriteBytes(first,
                                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(firstFiles)}));
        test_support::WriteBytes(second,
                                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(secondFiles)}));
    }
};

const std::string kWaiting = "TEVIGRAB: waiting for another run writing into .\n";

// Two runs into one folder: the first holds the turn from its first file on, also when it
// stops amid it, here as its write fails; the second says once that it waits, and writes
// its files when the first is done.
TEST_F(TevigrabFolder, RunWaitsForTheTurnOfAnotherRunWritingIntoTheFolderAndSaysSo) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the slower run is held through the C library of the Linux build";
    }
    const std::vector<File> slowFiles = {{"BIG", "BIN", Pattern(5000, 1)}};
    const std::vector<File> fastFiles = {{"BIG", "BIN", Pattern(3000, 2)}};
    const TwoImages images(slowFiles, fastFiles);
    test_support::RunOptions slowly;
    slowly.environment = RaceEnvironment("write BIG.BIN stop");
    slowly.fileSizeLimit = 4096;
    auto slower = test_support::Start(images.program, {images.first.string()}, workDir, slowly);
    ASSERT_TRUE(slower.WaitUntilStopped());
    auto faster = test_support::Start(images.program, {images.second.string()}, workDir);
    // Once it says so, it has found the turn taken: whether it is already blocked on it
    // or not, it goes on only after the first, which no timing can change.
    ASSERT_TRUE(faster.WaitUntilSaid(kWaiting));
    slower.Resume();
    const auto slow = slower.Finish();
    const auto fast = faster.Finish();
    EXPECT_EQ(slow.out, kBanner + "\n" + Line(1, "BIG.BIN", 0, 5000) +
                            "error: Can't write BIG.BIN: File too large\n" + kComplete);
    EXPECT_EQ(slow.err, "");
    EXPECT_EQ(slow.exitStatus, 1);
    EXPECT_EQ(fast.out, kBanner + "\n" + Line(1, "BIG.BIN", 0, 3000) + kComplete);
    EXPECT_EQ(fast.err, kWaiting);
    EXPECT_EQ(fast.exitStatus, 0);
    EXPECT_EQ(Written(), (FileMap{{"BIG.BIN", fastFiles[0].contents}}));
}

// Two runs over older copies: the first, stopped after its first look at a name, holds the
// turn already, so that the second's files cannot come in between. Each run replaces the
// files it found whole; the folder ends with the second run's files, none of them changed
// meanwhile.
TEST_F(TevigrabFolder, RunTakesItsTurnBeforeItLooksAtTheFirstName) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the first run is held through the C library of the Linux build";
    }
    std::vector<File> firstFiles;
    std::vector<File> secondFiles;
    for (std::size_t i = 0; i < kRacedFiles.size(); ++i) {
        test_support::WriteBytes(workDir / (kRacedFiles[i].name + ".TXT"), OlderRaced(i));
        firstFiles.push_back({kRacedFiles[i].name, "TXT", Pattern(300, 50)});
        secondFiles.push_back({kRacedFiles[i].name, "TXT", Pattern(300, 60)});
    }
    const TwoImages images(firstFiles, secondFiles);
    test_support::RunOptions stopped;
    stopped.environment = RaceEnvironment("openat .TEVIGRAB-* stop");
    auto first = test_support::Start(images.program, {images.first.string()}, workDir, stopped);
    ASSERT_TRUE(first.WaitUntilStopped());
    auto second = test_support::Start(images.program, {images.second.string()}, workDir);
    ASSERT_TRUE(second.WaitUntilSaid(kWaiting));
    first.Resume();
    const auto one = first.Finish();
    const auto other = second.Finish();
    const std::string listing = "\n" + Line(1, "A.TXT", 0, 300) + Line(2, "B.TXT", 300, 300) +
                                Line(3, "C.TXT", 600, 300) + kComplete;
    EXPECT_EQ(one.out, kBanner + listing);
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_EQ(other.out, kBanner + listing);
    EXPECT_EQ(other.err, kWaiting);
    EXPECT_EQ(other.exitStatus, 0);
    EXPECT_EQ(Written(), (FileMap{{"A.TXT", secondFiles[0].contents},
                                  {"B.TXT", secondFiles[1].contents},
                                  {"C.TXT", secondFiles[2].contents}}));
}

// Only a run of the same user, who could make the turn's entry, can make a run wait: a
// lock on the folder itself, which any reader may take, and an entry of another user's
// are no turn. An entry the run cannot use makes it say that it cannot take turns.
struct OthersLockCase {
    const char* what;
    bool needsRoot;                     // only root can give the entry to another user
    int (*hold)(const fs::path& work);  // takes the lock; the descriptor that holds it
    FileMap left;                       // beside the files of the run
    std::string err;                    // on standard error
};

void PrintTo(const OthersLockCase& testCase, std::ostream* os) { *os << testCase.what; }

class OthersLock : public TevigrabTest, public testing::WithParamInterface<OthersLockCase> {};

TEST_P(OthersLock, MakesNoRunWait) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "Windows runs take turns by a mutex";
    if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        test_support::WriteBytes(workDir / kFileNames[i], OlderCopy(i));
    }
    const int held = GetParam().hold(workDir);
    ASSERT_GE(held, 0);
    test_support::RunOptions quick;
    quick.timeoutSeconds = 10;
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {}, quick);
    close(held);
    EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), With(FirstDiskFiles(""), GetParam().left));
}

int LockFolder(const fs::path& work) {
    const int folder = open(work.c_str(), O_RDONLY | O_DIRECTORY);
    return folder >= 0 && flock(folder, LOCK_EX) == 0 ? folder : -1;
}

int LockOthersEntry(const fs::path& work) {
    const fs::path entry = work / kTurnEntry;
    test_support::WriteBytes(entry, {});
    const int file = open(entry.c_str(), O_RDONLY);
    return file >= 0 && chown(entry.c_str(), 65534, 65534) == 0 && flock(file, LOCK_EX) == 0 ? file
                                                                                             : -1;
}

// A link put where the turn's entry goes, as anyone who may write the folder may put one;
// the descriptor of the folder, which holds nothing.
int LinkInTheEntrysPlace(const fs::path& work) {
    fs::create_symlink("elsewhere", work / kTurnEntry);
    return open(work.c_str(), O_RDONLY | O_DIRECTORY);
}

const std::string kCannotTakeTurns =
    "TEVIGRAB: warning: cannot take turns with other runs writing into .: .TEVIGRAB.lock there ";

INSTANTIATE_TEST_SUITE_P(
    Locks, OthersLock,
    testing::Values(OthersLockCase{"folder locked by a reader", false, LockFolder, {}, ""},
                    OthersLockCase{"turn's entry of another user, locked",
                                   true,
                                   LockOthersEntry,
                                   {{kTurnEntry, {}}},
                                   kCannotTakeTurns + "is another user's\n"},
                    OthersLockCase{"link in the turn's entry's place",
                                   false,
                                   LinkInTheEntrysPlace,
                                   {},
                                   kCannotTakeTurns + "is no plain file\n"}),
    test_support::ByWhat());

// Temporary names the process number alone would give are taken in advance, as anyone
// may take them in a folder open to all, and the program is process 1 of a PID namespace,
// as in a container: its own are not among them.
TEST_F(TevigrabFolder, TemporaryNamesCannotBeTakenInAdvance) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "a PID namespace's first process would be wine's own";
    }
    if (!test_support::CanStartAsNamespaceInit()) {
        GTEST_SKIP() << "this system lets the tests make no PID namespace";
    }
    FileMap taken;
    for (int attempt = 0; attempt < 100; ++attempt) {
        taken[".TEVIGRAB-1-" + std::to_string(attempt) + ".tmp"] = kRacersFile;
    }
    for (const auto& [name, bytes] : taken) test_support::WriteBytes(workDir / name, bytes);
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        test_support::WriteBytes(workDir / kFileNames[i], OlderCopy(i));
    }
    test_support::RunOptions asInit;
    asInit.namespaceInit = true;
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {}, asInit);
    EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), With(FirstDiskFiles(""), taken));
}

// A new file whose write failed part-way, and which then cannot be removed, is named in a
// warning; the record says it was not written.
TEST_F(TevigrabFolder, UnfinishedFileThatCannotBeRemovedIsNamed) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the removal is made to fail through the C library of the Linux build";
    }
    const std::vector<File> files = {{"A", "TXT", Pattern(300, 1)},
                                     {"B", "TXT", Pattern(5000, 2)},
                                     {"C", "TXT", Pattern(200, 3)}};
    test_support::RunOptions options;
    options.environment = RaceEnvironment("unlinkat B.TXT fail");
    options.fileSizeLimit = 4096;
    const auto result = RunOn(tevidos_writer::VolumeDisk(files), {}, options);
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "A.TXT", 0, 300) + Line(2, "B.TXT", 300, 5000) +
                              "error: Can't write B.TXT: File too large\n" +
                              "warning: could not remove the unfinished file B.TXT: "
                              "Input/output error\n" +
                              Line(3, "C.TXT", 5300, 200) + kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    const Bytes written(files[1].contents.begin(), files[1].contents.begin() + 4096);
    EXPECT_EQ(
        Written(),
        (FileMap{{"A.TXT", files[0].contents}, {"B.TXT", written}, {"C.TXT", files[2].contents}}));
}

// Three runs into one folder at once, again and again: every name ends holding one run's
// whole file, and no temporary file is left.
struct ConcurrentCase {
    const char* what;
    bool sameImage;    // all three extract one image; else each its own, of other bytes
    bool olderCopies;  // the folder holds older copies of every file before each round
};

void PrintTo(const ConcurrentCase& testCase, std::ostream* os) { *os << testCase.what; }

class ConcurrentRuns : public TevigrabTest, public testing::WithParamInterface<ConcurrentCase> {};

TEST_P(ConcurrentRuns, LeaveEveryNameHoldingOneRunsWholeFile) {
    constexpr int kRuns = 3;
    constexpr int kRounds = 30;
    constexpr int kFiles = 40;
    const test_support::TempDir images;
    std::vector<std::string> imagePaths;
    std::map<std::string, std::set<Bytes>> versions;  // each name's bytes in the images
    for (int run = 0; run < kRuns; ++run) {
        const int image = GetParam().sameImage ? 0 : run;
        std::vector<File> files;
        for (int i = 0; i < kFiles; ++i) {
            files.push_back({"F" + std::to_string(i), "BIN",
                             Pattern(2000 + 300 * static_cast<std::size_t>(image),
                                     static_cast<std::uint8_t>(i + 10 * image))});
            versions["F" + std::to_string(i) + ".BIN"].insert(files.back().contents);
        }
        imagePaths.push_back((images / ("image" + std::to_string(image) + ".d88")).string());
        test_support::WriteBytes(imagePaths.back(),
                                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)}));
    }
    const auto program = test_support::ProgramCommand("TEVIGRAB_PROGRAM", TEVIGRAB_BUILT);
    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(workDir);
        fs::create_directory(workDir);
        for (const auto& [name, bytes] : versions) {
            if (GetParam().olderCopies)
                test_support::WriteBytes(workDir / Stored(name), Pattern(100));
        }
        std::vector<test_support::RunningProcess> running;
        for (const std::string& image : imagePaths) {
            running.push_back(test_support::Start(program, {image}, workDir));
        }
        for (auto& run : running) {
            const auto result = run.Finish();
            // Another run may change a name while this one replaces it: then that name is
            // the other run's, and this one says so.
            EXPECT_LE(result.exitStatus, 1) << result.out;
        }
        const FileMap left = Written();
        ASSERT_EQ(left.size(), versions.size()) << "in round " << round;
        for (const auto& [name, allowed] : versions) {
            const auto found = left.find(Stored(name));
            ASSERT_NE(found, left.end()) << name << " is missing in round " << round;
            EXPECT_EQ(allowed.count(found->second), 1u)
                << name << " holds no run's whole file in round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, ConcurrentRuns,
    testing::Values(ConcurrentCase{"one image into an empty folder", true, false},
                    ConcurrentCase{"three images into an empty folder", false, false},
                    ConcurrentCase{"three images over older copies", false, true},
                    ConcurrentCase{"one image over older copies", true, true}),
    test_support::ByWhat());

// A folder inside another, written as the program under test writes paths.
std::string Inside(const std::string& folder, const std::string& name) {
    return folder + (test_support::TargetIsWindows() ? "\\" : "/") + name;
}

// A symbolic link where a run's folder should be: the folder the user names may be one, a
// folder the run names inside it never is followed.
struct FolderLinkCase {
    const char* what;
    std::vector<std::string> arguments;  // before the image, ../image.d88
    void (*make)(const fs::path& work);  // the links, in work; ../elsewhere is a folder
    Bytes image;
    std::string out;  // after the banner
    int exitStatus;
    FileMap files;                       // the files afterwards, by their paths from work
    const char* notUnderWine = nullptr;  // why the case cannot hold there, if it cannot
};

void PrintTo(const FolderLinkCase& testCase, std::ostream* os) { *os << testCase.what; }

class FolderLink : public TevigrabTest, public testing::WithParamInterface<FolderLinkCase> {};

TEST_P(FolderLink, IsFollowedOnlyWhereTheUserNamedIt) {
    if (GetParam().notUnderWine != nullptr && test_support::TargetIsWindows()) {
        GTEST_SKIP() << GetParam().notUnderWine;
    }
    fs::create_directory(top / "elsewhere");
    GetParam().make(workDir);
    test_support::WriteBytes(imagePath, GetParam().image);
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.push_back("../image.d88");
    const auto result = Run(arguments);
    EXPECT_EQ(result.out, kBanner + GetParam().out);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_EQ(Written(), Stored(GetParam().files));
}

void LinkImageFolder(const fs::path& work) {
    fs::create_directory_symlink("../elsewhere", work / "image");
}
void LinkAsOut(const fs::path& work) { fs::create_directory_symlink("../elsewhere", work / "out"); }
void LinkSecondDiskFolder(const fs::path& work) {
    fs::create_directories(work / "image");
    fs::create_directory_symlink("../../elsewhere", work / "image" / "disk1");
}
void LinkImageFolderToAFile(const fs::path& work) {
    test_support::WriteBytes(work / "notes.txt", Pattern(5, 1));
    fs::create_symlink("notes.txt", work / "image");
}

// The summary line of a -x run of one image.
std::string Summary(int volumes, int written, int errors) {
    return "\n1 image, " + std::to_string(volumes) + (volumes == 1 ? " volume, " : " volumes, ") +
           std::to_string(written) + " files written, 0 unchanged, 0 kept, 0 with warnings, " +
           std::to_string(errors) + (errors == 1 ? " error\n" : " errors\n");
}

const Bytes kOneDisk = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
const Bytes kTwoDisks = d88_writer::ImageBytes(
    {tevidos_writer::VolumeDisk(kFiles), tevidos_writer::VolumeDisk(kSecondDisk)});

FileMap In(const std::string& folder, const FileMap& files) {
    FileMap inside;
    for (const auto& [name, bytes] : files) inside[folder + "/" + name] = bytes;
    return inside;
}

INSTANTIATE_TEST_SUITE_P(
    Links, FolderLink,
    testing::Values(FolderLinkCase{"image's own folder",
                                   {"-x"},
                                   LinkImageFolder,
                                   kOneDisk,
                                   "\nerror: Can't open directory image: it is a symbolic link\n" +
                                       Summary(0, 0, 1),
                                   2,
                                   {}},
                    FolderLinkCase{"image's own folder, a link to a file",
                                   {"-x"},
                                   LinkImageFolderToAFile,
                                   kOneDisk,
                                   "\nerror: Can't open directory image: it is a symbolic link\n" +
                                       Summary(0, 0, 1),
                                   2,
                                   {{"notes.txt", Pattern(5, 1)}},
                                   "wine opens a link only through: what it reaches is no folder"},
                    FolderLinkCase{"a disk's folder inside the image's",
                                   {"-x"},
                                   LinkSecondDiskFolder,
                                   kTwoDisks,
                                   "\nExtracting ../image.d88 disk 0 into " +
                                       Inside("image", "disk0") + "\n" + kFirstListing + kComplete +
                                       "\nerror: Can't open directory " + Inside("image", "disk1") +
                                       ": it is a symbolic link\n" + Summary(1, 5, 1),
                                   2,
                                   In("image/disk0", FirstDiskFiles(""))},
                    FolderLinkCase{"folder named with -C",
                                   {"-C", "out"},
                                   LinkAsOut,
                                   kOneDisk,
                                   "\n" + kFirstListing + kComplete,
                                   0,
                                   In("../elsewhere", FirstDiskFiles(""))},
                    FolderLinkCase{"folder named with -C, the image's made inside it",
                                   {"-x", "-C", "out"},
                                   LinkAsOut,
                                   kOneDisk,
                                   "\nExtracting ../image.d88 into " + Inside("out", "image") +
                                       "\n" + kFirstListing + kComplete + Summary(1, 5, 0),
                                   0,
                                   In("../elsewhere/image", FirstDiskFiles(""))}),
    test_support::ByWhat());

// A disk file named like the short (8.3) name Windows gives another file of the folder
// would replace that file: it is refused, and the file keeps its bytes. Elsewhere names
// have one form only, and the file is a file of its own.
TEST_F(TevigrabFolder, NameThatIsAnotherFilesShortNameIsRefused) {
    const std::string longName = "Important document.txt";
    const std::string shortName = "IMPO~ZG0.TXT";  // as wine makes it for that name
    test_support::WriteBytes(workDir / longName, Pattern(40, 9));
    const auto result = RunOn(tevidos_writer::VolumeDisk(
        {{"IMPO~ZG0", "TXT", Pattern(30, 1)}, {"OTHER", "TXT", Pattern(20, 2)}}));
    const std::string listing = "\n" + Line(1, shortName, 0, 30);
    const std::string rest = Line(2, "OTHER.TXT", 30, 20) + kComplete;
    FileMap files = {{longName, Pattern(40, 9)}, {"OTHER.TXT", Pattern(20, 2)}};
    if (test_support::TargetIsWindows()) {
        EXPECT_EQ(result.out, kBanner + listing + "error: Can't create " + shortName +
                                  ": it is the short name of " + longName + "\n" + rest);
        EXPECT_EQ(result.exitStatus, 1);
    } else {
        EXPECT_EQ(result.out, kBanner + listing + rest);
        EXPECT_EQ(result.exitStatus, 0);
        files[shortName] = Pattern(30, 1);
    }
    EXPECT_EQ(Written(), files);
}

// A folder whose default ACL lets the user nobody in: a new file is given it, as every
// file made there is, but a replaced file keeps exactly its own protection.
TEST_F(TevigrabFolder, ReplacedFileTakesNoAccessFromTheFoldersDefaultAcl) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "Windows files carry no POSIX ACLs";
    test_support::WriteBytes(workDir / "DATA.BIN", Pattern(20, 8));
    fs::permissions(workDir / "DATA.BIN",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const bool kept = posix_acl::Set(workDir,
                                     {{posix_acl::Tag::kOwner, 7},
                                      {posix_acl::Tag::kUser, 7, 65534},
                                      {posix_acl::Tag::kOwningGroup, 5},
                                      {posix_acl::Tag::kMask, 7},
                                      {posix_acl::Tag::kOthers, 0}},
                                     posix_acl::Kind::kDefault);
    if (!kept) GTEST_SKIP() << "no POSIX ACLs here";
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + kBinListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), (FileMap{{"DATA.BIN", kFiles[0].contents},
                                  {"PROG.bin", kFiles[3].contents},
                                  {"EMPTY.BIN", {}}}));
    EXPECT_EQ(posix_acl::Get(workDir / "DATA.BIN"), posix_acl::Bytes());
    EXPECT_EQ(fs::status(workDir / "DATA.BIN").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_NE(posix_acl::Get(workDir / "PROG.bin"), posix_acl::Bytes());
}

// A file the user protected needs no writing when it holds the bytes already: no error.
TEST_F(TevigrabFolder, ReadOnlyFileHoldingTheBytesIsLeftUnchanged) {
    test_support::WriteBytes(workDir / "DATA.BIN", kFiles[0].contents);
    fs::permissions(workDir / "DATA.BIN",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + kBinListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), (FileMap{{"DATA.BIN", kFiles[0].contents},
                                  {"PROG.bin", kFiles[3].contents},
                                  {"EMPTY.BIN", {}}}));
}

// With -k whatever stands under a file's name is kept exactly as it is, and says so; the
// other files are written.
class KeptWithK : public TevigrabTest, public testing::WithParamInterface<AtTheNameCase> {};

TEST_P(KeptWithK, AsItIs) {
    if (GetParam().notUnderWine != nullptr && test_support::TargetIsWindows()) {
        GTEST_SKIP() << GetParam().notUnderWine;
    }
    test_support::WriteBytes(top / "outside.bin", Pattern(50, 9));
    GetParam().make(top.Path());
    const FileMap before = Written();
    const auto result = RunOn(tevidos_writer::VolumeDisk(kFiles), {"--keep-old-files", "BIN"});
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "DATA.BIN", 0, 256) +
                              "warning: DATA.BIN exists, kept as it is\n" +
                              Line(4, "PROG.bin", 1759, 70000) + Line(5, "EMPTY.BIN", 71759, 0) +
                              kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), With(before, {{"PROG.bin", kFiles[3].contents}, {"EMPTY.BIN", {}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, KeptWithK,
    testing::Values(AtTheNameCase{"older copy",
                                  [](const fs::path& top) {
                                      test_support::WriteBytes(top / "work" / "DATA.BIN",
                                                               Pattern(20, 8));
                                  },
                                  nullptr},
                    AtTheNameCase{"link to a file outside the folder", SymlinkToOutside, nullptr},
                    AtTheNameCase{"link to nothing", SymlinkToNothing,
                                  "wine opens a link only through, and finds no file there"},
                    AtTheNameCase{"folder",
                                  [](const fs::path& top) {
                                      fs::create_directory(top / "work" / "DATA.BIN");
                                  },
                                  nullptr}),
    test_support::ByWhat());

}  // namespace
