// TEVIGRAB end to end on the folders -x searches and the folders it writes into: what
// another program swaps in while the run reads them, links named as images that reach no
// file, images of the run that its files would land on, and names that differ only in
// case on a disk that folds case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

using TevigrabSearch = TevigrabTest;

const Bytes kOne = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
const std::vector<File> kSecretFiles = {{"SECRET", "TXT", Pattern(40, 5)}};
const Bytes kSecret = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kSecretFiles)});

// Makes a zip archive at path whose one member, name, holds bytes.
void WriteZip(const fs::path& path, const std::string& name, const Bytes& bytes) {
    const test_support::TempDir sources;
    test_support::WriteBytes(sources / "member", bytes);
    const auto made = test_support::Run(
        {"python3", "-c",
         "import sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.write(sys.argv[3], sys.argv[2])"},
        {path.string(), name, (sources / "member").string()}, sources.Path());
    ASSERT_EQ(made.exitStatus, 0) << made.err;
}

// A path inside folders, written as the program under test writes paths.
std::string Path(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names) {
        path += (path.empty() ? "" : test_support::TargetIsWindows() ? "\\" : "/") + name;
    }
    return path;
}

FileMap In(const std::string& folder, const FileMap& files) {
    FileMap inside;
    for (const auto& [name, bytes] : files) inside[folder + "/" + name] = bytes;
    return inside;
}

const FileMap kFirstFiles = Stored(FirstDiskFiles(""));

// The report of one volume: its line, then its listing.
std::string Volume(const std::string& image, const std::string& folder,
                   const std::string& listing) {
    return "\nExtracting " + image + " into " + folder + "\n" + listing + kComplete;
}

// One job, and as many as the run takes by default.
const std::vector<std::vector<std::string>> kJobs = {{"--jobs", "1"}, {}};

std::string JobsTrace(const std::vector<std::string>& jobs) {
    return jobs.empty() ? "the default jobs" : "--jobs 1";
}

// The arguments, after the jobs.
std::vector<std::string> WithJobs(std::vector<std::string> jobs,
                                  const std::vector<std::string>& arguments) {
    jobs.insert(jobs.end(), arguments.begin(), arguments.end());
    return jobs;
}

// The tree the races play in: coll/b.d88 and coll/sub/a.d88, and beside coll a folder
// secret whose image the run must never reach.
class RacedSearch : public TevigrabSearch {
  protected:
    RacedSearch() {
        fs::create_directories(workDir / "coll" / "sub");
        fs::create_directories(workDir / "secret");
        test_support::WriteBytes(workDir / "coll" / "b.d88", kOne);
        test_support::WriteBytes(workDir / "coll" / "sub" / "a.d88", kOne);
        test_support::WriteBytes(workDir / "secret" / "a.d88", kSecret);
    }

    // The run's options, playing race natively, or underWine for the Windows build at the
    // call wine makes for it (see race_preload.cpp).
    static test_support::RunOptions Racing(const std::string& race, const std::string& underWine) {
        test_support::RunOptions options;
        options.environment = RaceEnvironment(test_support::TargetIsWindows() ? underWine : race);
        options.timeoutSeconds = 20;
        return options;
    }

    const std::string b = Path({"coll", "b.d88"});
    const std::string a = Path({"coll", "sub", "a.d88"});
};

// A folder swapped for a link to another just after the search looked at it is not
// entered: the link leads nowhere, as every link to a folder does.
TEST_F(RacedSearch, FolderSwappedForALinkWhileLookedAtIsNotEntered) {
    for (const std::vector<std::string>& jobs : kJobs) {
        SCOPED_TRACE(JobsTrace(jobs));
        fs::remove_all(workDir / "out");
        if (fs::is_symlink(workDir / "coll" / "sub")) {
            fs::remove(workDir / "coll" / "sub");
            fs::rename(workDir / "coll" / "moved_away", workDir / "coll" / "sub");
        }
        const auto result =
            Run(WithJobs(jobs, {"-x", "-C", "out", "coll"}),
                Racing("after-fstatat sub swap-for-link", "after-lstat sub swap-for-link"));
        EXPECT_TRUE(fs::is_symlink(workDir / "coll" / "sub")) << "the race was not played";
        EXPECT_EQ(result.out, kBanner + Volume(b, Path({"out", "coll", "b"}), kFirstListing) +
                                  "\n1 image, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 "
                                  "with warnings, 0 errors\n");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_FALSE(fs::exists(workDir / "out" / "coll" / "sub"));
    }
}

// A folder swapped for a link after the search, before its image is opened: the image is
// not reached through the link.
TEST_F(RacedSearch, FolderSwappedForALinkBeforeItsImageIsOpenedLeadsNowhere) {
    // One job, held at the first file of b.d88, which comes first: a.d88 is not opened yet.
    auto running =
        test_support::Start(Program(), {"-x", "--jobs", "1", "-C", "out", "coll"}, workDir,
                            Racing("openat DATA.BIN stop", "stat */DATA.BIN stop"));
    ASSERT_TRUE(running.WaitUntilStopped());
    fs::rename(workDir / "coll" / "sub", workDir / "coll" / "moved_away");
    fs::create_directory_symlink("../secret", workDir / "coll" / "sub");
    running.Resume();
    const auto result = running.Finish();
    EXPECT_EQ(result.out, kBanner + Volume(b, Path({"out", "coll", "b"}), kFirstListing) +
                              "\nerror: Can't open " + a + ": " +
                              Reason(ENOTDIR, "Path not found.") +
                              "\n\n2 images, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 "
                              "with warnings, 1 error\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_FALSE(fs::exists(workDir / "out" / "coll" / "sub"));
}

// A folder swapped for a link while its images are being read: those still to be opened
// come from the folder the search read, which the run holds open for them, and nothing
// from where the link leads.
TEST_F(RacedSearch, FolderSwappedForALinkBetweenItsImagesKeepsTheFolderFound) {
    test_support::WriteBytes(workDir / "coll" / "sub" / "c.d88", kOne);
    test_support::WriteBytes(workDir / "secret" / "c.d88", kSecret);
    // One job, held at the first file of sub/a.d88 (the only image there, b.d88 gone).
    fs::remove(workDir / "coll" / "b.d88");
    auto running =
        test_support::Start(Program(), {"-x", "--jobs", "1", "-C", "out", "coll"}, workDir,
                            Racing("openat DATA.BIN stop", "stat */DATA.BIN stop"));
    ASSERT_TRUE(running.WaitUntilStopped());
    fs::rename(workDir / "coll" / "sub", workDir / "coll" / "moved_away");
    fs::create_directory_symlink("../secret", workDir / "coll" / "sub");
    running.Resume();
    const auto result = running.Finish();
    const std::string c = Path({"coll", "sub", "c.d88"});
    EXPECT_EQ(result.out, kBanner + Volume(a, Path({"out", "coll", "sub", "a"}), kFirstListing) +
                              Volume(c, Path({"out", "coll", "sub", "c"}), kFirstListing) +
                              "\n2 images, 2 volumes, 10 files written, 0 unchanged, 0 kept, 0 "
                              "with warnings, 0 errors\n");
    EXPECT_EQ(result.exitStatus, 0);
    FileMap out;
    for (const auto& [path, bytes] : Written()) {
        if (path.rfind("out/", 0) == 0) out[path] = bytes;
    }
    EXPECT_EQ(out, With(In("out/coll/sub/a", kFirstFiles), In("out/coll/sub/c", kFirstFiles)));
}

// The folders held open for their images are closed once those are read: a tree of more
// folders than the run may have files open is read whole.
TEST_F(TevigrabSearch, FoldersHeldForTheirImagesAreClosedOnceTheyAreRead) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "Windows sets no limit of open files";
    constexpr int kFolders = 300;
    fs::create_directories(workDir / "coll");
    test_support::WriteBytes(workDir / "coll" / "one.d88", kOne);
    for (int folder = 0; folder < kFolders; ++folder) {
        const fs::path inside = workDir / "coll" / std::to_string(folder) / "disks";
        fs::create_directories(inside);
        fs::create_hard_link(workDir / "coll" / "one.d88", inside / "game.d88");
    }
    fs::remove(workDir / "coll" / "one.d88");
    std::vector<std::string> limited = {"sh", "-c", "ulimit -n 64 && exec \"$@\"", "sh"};
    const std::vector<std::string> program = Program();
    limited.insert(limited.end(), program.begin(), program.end());
    for (const std::string jobs : {"1", "4"}) {
        SCOPED_TRACE("--jobs " + jobs);
        const auto result =
            test_support::Run(limited, {"--jobs", jobs, "-t", "-q", "-x", "coll"}, workDir);
        EXPECT_EQ(result.out, kBanner +
                                  "300 images, 300 volumes, 1500 files checked, 0 with "
                                  "warnings, 0 errors\n");
        EXPECT_EQ(result.exitStatus, 0);
    }
}

// An image swapped for a pipe after the search saw a file is never waited on: it is no
// regular file, and the run goes on.
TEST_F(RacedSearch, ImageSwappedForAPipeNeverStallsTheRun) {
    for (const std::vector<std::string>& jobs : kJobs) {
        SCOPED_TRACE(JobsTrace(jobs));
        fs::remove_all(workDir / "out");
        fs::remove(workDir / "coll" / "b.d88");
        test_support::WriteBytes(workDir / "coll" / "b.d88", kOne);
        const auto result =
            Run(WithJobs(jobs, {"-x", "-C", "out", "coll"}),
                Racing("after-fstatat b.d88 swap-for-fifo", "after-lstat b.d88 swap-for-fifo"));
        EXPECT_EQ(result.out, kBanner + "\nerror: Can't open " + b +
                                  ": it is not a regular file\n" +
                                  Volume(a, Path({"out", "coll", "sub", "a"}), kFirstListing) +
                                  "\n2 images, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 "
                                  "with warnings, 1 error\n");
        EXPECT_EQ(result.exitStatus, 2);
    }
}

// So is an archive swapped for a pipe: it is read as images are.
TEST_F(RacedSearch, ArchiveSwappedForAPipeNeverStallsTheRun) {
    WriteZip(workDir / "coll" / "c.zip", "Disk.d88", kOne);
    for (const std::vector<std::string>& jobs : kJobs) {
        SCOPED_TRACE(JobsTrace(jobs));
        fs::remove_all(workDir / "out");
        fs::remove(workDir / "coll" / "c.zip");
        fs::remove(workDir / "coll" / "moved_away");
        WriteZip(workDir / "coll" / "c.zip", "Disk.d88", kOne);
        const auto result =
            Run(WithJobs(jobs, {"-x", "-q", "-C", "out", "coll"}),
                Racing("after-fstatat c.zip swap-for-fifo", "after-lstat c.zip swap-for-fifo"));
        EXPECT_EQ(result.out, kBanner + "error: Can't open " + Path({"coll", "c.zip"}) +
                                  ": it is not a regular file\n" +
                                  "2 images, 2 volumes, 10 files written, 0 unchanged, 0 kept, "
                                  "0 with warnings, 1 error\n");
        EXPECT_EQ(result.exitStatus, 2);
    }
}

// A pipe the user names is read, however late its writer comes.
TEST_F(TevigrabSearch, PipeNamedByTheUserWaitsForItsWriter) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "Windows folders hold no named pipes";
    const fs::path pipe = top / "pipe.d88";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto running = test_support::Start(Program(), {"-l", "../pipe.d88"}, workDir, {});
    // The writer comes once the run has the pipe open, and not before.
    int writer = -1;
    for (int tick = 0; tick < 1000 && writer < 0; ++tick) {
        writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(writer, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(fcntl(writer, F_SETFL, 0), 0);
    EXPECT_EQ(write(writer, kOne.data(), kOne.size()), static_cast<ssize_t>(kOne.size()));
    close(writer);
    const auto result = running.Finish();
    EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
}

// A link named as an image that reaches no file, reaching nothing or only itself, is
// named with the reason, as tar and rsync name what they cannot read; the run goes on and
// ends with status 1.
TEST_F(TevigrabSearch, LinkToNoFileIsNamedAndPassedOver) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "wine shows a link as the file it reaches: only the native build can tell";
    }
    fs::create_directories(workDir / "coll");
    test_support::WriteBytes(workDir / "coll" / "b.d88", kOne);
    fs::create_symlink("gone.d88", workDir / "coll" / "a.d88");
    fs::create_symlink("c.d88", workDir / "coll" / "c.d88");
    fs::create_symlink("gone", workDir / "coll" / "notes.txt");
    for (const std::vector<std::string>& jobs : kJobs) {
        SCOPED_TRACE(JobsTrace(jobs));
        fs::remove_all(workDir / "out");
        const auto result = Run(WithJobs(jobs, {"-x", "-C", "out", "coll"}));
        EXPECT_EQ(result.out,
                  kBanner + "warning: " + Path({"coll", "a.d88"}) +
                      " is a link that reaches no file: " + Reason(ENOENT, "") + "\n" +
                      Volume(Path({"coll", "b.d88"}), Path({"out", "coll", "b"}), kFirstListing) +
                      "warning: " + Path({"coll", "c.d88"}) +
                      " is a link that reaches no file: " + Reason(ELOOP, "") +
                      "\n\n1 image, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 with "
                      "warnings, 0 errors\n");
        EXPECT_EQ(result.exitStatus, 1);
    }
}

// Files of an image never land on another image of the run, read before or after it:
// coll/X.d88 holds B.D88, and its folder is coll/X, which holds the image coll/X/B.D88.
TEST_F(TevigrabSearch, ImageOfTheRunIsNeverWrittenOver) {
    const std::vector<File> files = {{"A", "TXT", Pattern(30, 1)}, {"B", "D88", Pattern(20, 2)}};
    const Bytes holder = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)});
    fs::create_directories(workDir / "coll" / "X");
    test_support::WriteBytes(workDir / "coll" / "X.d88", holder);
    test_support::WriteBytes(workDir / "coll" / "X" / "B.D88", kOne);
    const FileMap images = Written();
    const std::string holderPath = Path({"coll", "X.d88"});
    const std::string inner = Path({"coll", "X", "B.D88"});
    const std::string holderReport =
        Volume(holderPath, Path({"coll", "X"}),
               Line(1, "A.TXT", 0, 30) + Line(2, "B.D88", 30, 20) +
                   "error: Can't create B.D88: it is an image of this run\n");
    const auto innerReport = [&](const std::vector<std::string>& folder) {
        return Volume(inner, Path(folder), kFirstListing);
    };
    const std::string summary =
        "\n2 images, 2 volumes, 6 files written, 0 unchanged, 0 kept, 0 with warnings, 1 "
        "error\n";
    struct Order {
        const char* what;
        std::vector<std::string> arguments;
        std::string out;
        std::string innerFolder;
    };
    for (const Order& order : {
             // The inner image comes first in the tree, and is read before.
             Order{"the folder searched without -C",
                   {"-x", "coll"},
                   innerReport({"coll", "X", "B"}) + holderReport,
                   "coll/X/B"},
             // The inner image comes after, and is read later.
             Order{"the images given, into the folder that holds the first",
                   {"-x", "-C", "coll", holderPath, inner},
                   holderReport + innerReport({"coll", "B"}),
                   "coll/B"},
         }) {
        for (const std::vector<std::string>& jobs : kJobs) {
            SCOPED_TRACE(std::string(order.what) + ", " + JobsTrace(jobs));
            fs::remove_all(workDir / "coll" / "B");
            fs::remove_all(workDir / "coll" / "X" / "B");
            fs::remove(workDir / "coll" / "X" / "A.TXT");
            const auto result = Run(WithJobs(jobs, order.arguments));
            EXPECT_EQ(result.out, kBanner + order.out + summary);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(Written(), With(images, With(In(order.innerFolder, kFirstFiles),
                                                   {{"coll/X/A.TXT", files[0].contents}})));
        }
    }
}

// An exFAT file system in a file, mounted through FUSE as many USB disks are: it folds
// case, and numbers its nodes by the path that reached them, so that Game and game have
// two inode numbers. Mounted at folder where the machine lets this user mount one (root,
// a loop device, /dev/fuse, mkfs.exfat and mount.exfat-fuse); else WhyNot says why not.
class ExfatDisk {
  public:
    explicit ExfatDisk(const fs::path& at) : folder(at) {
        if (geteuid() != 0) {
            whyNot = "mounting a file system needs root";
            return;
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            whyNot = "no /dev/fuse";
            return;
        }
        const fs::path image = folder.string() + ".img";
        { std::ofstream(image.string()).close(); }
        fs::resize_file(image, 16 * 1024 * 1024);
        fs::create_directories(folder);
        if (!Succeeds("mkfs.exfat " + image.string())) {
            whyNot = "mkfs.exfat could not make an exFAT file system";
            return;
        }
        device = Output("losetup --find --show " + image.string());
        if (device.empty()) {
            whyNot = "no loop device to be had";
            return;
        }
        if (!Succeeds("mount.exfat-fuse " + device + " " + folder.string())) {
            whyNot = "mount.exfat-fuse could not mount " + device;
            return;
        }
        mounted = true;
    }
    ~ExfatDisk() {
        if (mounted) Succeeds("umount " + folder.string());
        if (!device.empty()) Succeeds("losetup --detach " + device);
    }
    ExfatDisk(const ExfatDisk&) = delete;
    ExfatDisk& operator=(const ExfatDisk&) = delete;

    const std::string& WhyNot() const { return whyNot; }

  private:
    static bool Succeeds(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    // The first line the command writes, when it succeeds.
    static std::string Output(const std::string& command) {
        FILE* const pipe = popen((command + " 2>/dev/null").c_str(), "r");
        if (pipe == nullptr) return {};
        char line[256] = {};
        const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
        if (pclose(pipe) != 0 || !got) return {};
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    fs::path folder;
    std::string device;
    bool mounted = false;
    std::string whyNot;
};

// Images whose folders' names differ only in case, written into a disk that folds case.
class FoldingDisk : public TevigrabSearch {
  protected:
    void SetUp() override {
        if (test_support::TargetIsWindows()) {
            GTEST_SKIP() << "the disk is mounted for the Linux build";
        }
        if (!disk.WhyNot().empty()) GTEST_SKIP() << "no exFAT disk: " << disk.WhyNot();
    }

    ExfatDisk disk{top / "disk"};
};

// Game.d88 and game.d88 would go into one folder there: the second is refused, and the
// first keeps its files, however many images are read at once.
TEST_F(FoldingDisk, NamesThatFoldToOneAreOneFolderForTheClaims) {
    fs::create_directories(workDir / "coll");
    test_support::WriteBytes(workDir / "coll" / "Game.d88", kOne);
    test_support::WriteBytes(workDir / "coll" / "game.d88", kSecret);
    for (const std::vector<std::string>& jobs : kJobs) {
        SCOPED_TRACE(JobsTrace(jobs));
        fs::remove_all(top / "disk" / "out");
        const auto result = Run(WithJobs(jobs, {"-x", "-C", "../disk/out", "coll"}));
        EXPECT_EQ(result.out,
                  kBanner + Volume("coll/Game.d88", "../disk/out/coll/Game", kFirstListing) +
                      "\nerror: coll/game.d88: its folder ../disk/out/coll/game is already used "
                      "by coll/Game.d88 in this run\nhint: give the folder that holds these "
                      "images (TEVIGRAB -x -C ../disk/out FOLDER): each then goes into a folder "
                      "at its place in the tree\n\n2 images, 1 volume, 5 files written, 0 "
                      "unchanged, 0 kept, 0 with warnings, 1 error\n");
        EXPECT_EQ(result.exitStatus, 2);
        for (const auto& [name, bytes] : kFirstFiles) {
            EXPECT_EQ(test_support::ReadBytes(top / "disk" / "out" / "coll" / "Game" / name), bytes)
                << name;
        }
    }
}

// A run that writes Game.d88 into Game holds the turn there; another that writes game.d88
// into game waits for it, and then finds its files.
TEST_F(FoldingDisk, NamesThatFoldToOneAreOneFolderForTheTurn) {
    const std::vector<File> later = {{"DATA", "BIN", Pattern(256, 9)}};
    test_support::WriteBytes(top / "Game.d88", kOne);
    test_support::WriteBytes(top / "game.d88",
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(later)}));
    test_support::RunOptions holding;
    holding.environment = RaceEnvironment("write DATA.BIN stop");
    auto first = test_support::Start(Program(), {"-x", "-q", "-C", "../disk", "../Game.d88"},
                                     workDir, holding);
    ASSERT_TRUE(first.WaitUntilStopped());
    auto second =
        test_support::Start(Program(), {"-x", "-q", "-C", "../disk", "../game.d88"}, workDir);
    // The second finds the first's turn taken there and says that it waits, whatever the
    // load: its own line is the sign, not a clock.
    const std::string waiting = "TEVIGRAB: waiting for another run writing into ../disk/game\n";
    ASSERT_TRUE(second.WaitUntilSaid(waiting));
    first.Resume();
    const auto held = first.Finish();
    const auto waited = second.Finish();
    EXPECT_EQ(held.exitStatus, 0) << held.out;
    EXPECT_EQ(waited.err, waiting);
    EXPECT_EQ(waited.exitStatus, 0) << waited.out;
    FileMap files = kFirstFiles;
    files["DATA.BIN"] = later[0].contents;
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(test_support::ReadBytes(top / "disk" / "Game" / name), bytes) << name;
    }
}

// An image is never written over by a name that reaches it in another case, though there
// the name gives another inode number: not the image being read, nor another of the run.
TEST_F(FoldingDisk, ImagesAreKnownWhateverCaseReachesThem) {
    const std::vector<File> files = {{"A", "TXT", Pattern(30, 1)}, {"GAME", "D88", Pattern(20, 2)}};
    const Bytes holder = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)});
    const std::string listing = Line(1, "A.TXT", 0, 30) + Line(2, "GAME.D88", 30, 20);
    const fs::path mounted = top / "disk";
    fs::create_directories(mounted / "coll" / "X");
    test_support::WriteBytes(mounted / "game.d88", holder);
    test_support::WriteBytes(mounted / "coll" / "X.d88", holder);
    test_support::WriteBytes(mounted / "coll" / "X" / "game.d88", kOne);

    const auto read = Run({"-C", "../disk", "../disk/game.d88"});
    EXPECT_EQ(read.out, kBanner + "\n" + listing +
                            "error: Can't create GAME.D88: it is the image being read\n" +
                            kComplete);
    EXPECT_EQ(read.exitStatus, 1);
    EXPECT_EQ(test_support::ReadBytes(mounted / "game.d88"), holder);

    const auto run = Run({"-x", "-C", "../disk", "../disk/coll"});
    EXPECT_EQ(run.out,
              kBanner + Volume("../disk/coll/X/game.d88", "../disk/coll/X/game", kFirstListing) +
                  Volume("../disk/coll/X.d88", "../disk/coll/X",
                         listing + "error: Can't create GAME.D88: it is an image of this run\n") +
                  "\n2 images, 2 volumes, 6 files written, 0 unchanged, 0 kept, 0 with "
                  "warnings, 1 error\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(test_support::ReadBytes(mounted / "coll" / "X" / "game.d88"), kOne);
}

}  // namespace
