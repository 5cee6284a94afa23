// TEVIGRAB end to end on the folders -x searches: what another program swaps in while the
// run reads them, links named as images that reach no file, and images of the run that its
// files would land on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

using TevigrabSearch = TevigrabTest;

const Bytes kOne = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
const std::vector<File> kSecretFiles = {{"SECRET", "TXT", Pattern(40, 5)}};
const Bytes kSecret = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kSecretFiles)});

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

const std::vector<const char*> kJobs = {"1", "4"};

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

    void SetUp() override {
        if (test_support::TargetIsWindows()) {
            GTEST_SKIP() << "the race is played through the C library of the Linux build";
        }
    }

    // The run's options, playing race.
    static test_support::RunOptions Racing(const std::string& race) {
        test_support::RunOptions options;
        options.environment = RaceEnvironment(race);
        options.timeoutSeconds = 20;
        return options;
    }

    const std::string b = Path({"coll", "b.d88"});
    const std::string a = Path({"coll", "sub", "a.d88"});
};

// A folder swapped for a link to another just after the search looked at it is not
// entered: the link leads nowhere, as every link to a folder does.
TEST_F(RacedSearch, FolderSwappedForALinkWhileLookedAtIsNotEntered) {
    for (const char* jobs : kJobs) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        fs::remove_all(workDir / "out");
        if (fs::is_symlink(workDir / "coll" / "sub")) {
            fs::remove(workDir / "coll" / "sub");
            fs::rename(workDir / "coll" / "moved_away", workDir / "coll" / "sub");
        }
        const auto result = Run({"-x", "--jobs", jobs, "-C", "out", "coll"},
                                Racing("after-fstatat sub swap-for-link"));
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
    auto running = test_support::Start(Program(), {"-x", "--jobs", "1", "-C", "out", "coll"},
                                       workDir, Racing("openat DATA.BIN stop"));
    ASSERT_TRUE(running.WaitUntilStopped());
    fs::rename(workDir / "coll" / "sub", workDir / "coll" / "moved_away");
    fs::create_directory_symlink("../secret", workDir / "coll" / "sub");
    running.Resume();
    const auto result = running.Finish();
    EXPECT_EQ(result.out, kBanner + Volume(b, Path({"out", "coll", "b"}), kFirstListing) +
                              "\nerror: Can't open " + a + ": " + Reason(ENOTDIR, "") +
                              "\n\n2 images, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 "
                              "with warnings, 1 error\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_FALSE(fs::exists(workDir / "out" / "coll" / "sub"));
}

// An image swapped for a pipe after the search saw a file is never waited on: it is no
// regular file, and the run goes on.
TEST_F(RacedSearch, ImageSwappedForAPipeNeverStallsTheRun) {
    for (const char* jobs : kJobs) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        fs::remove_all(workDir / "out");
        fs::remove(workDir / "coll" / "b.d88");
        test_support::WriteBytes(workDir / "coll" / "b.d88", kOne);
        const auto result = Run({"-x", "--jobs", jobs, "-C", "out", "coll"},
                                Racing("after-fstatat b.d88 swap-for-fifo"));
        EXPECT_EQ(result.out, kBanner + "\nerror: Can't open " + b +
                                  ": it is not a regular file\n" +
                                  Volume(a, Path({"out", "coll", "sub", "a"}), kFirstListing) +
                                  "\n2 images, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 "
                                  "with warnings, 1 error\n");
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
    for (const char* jobs : kJobs) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        fs::remove_all(workDir / "out");
        const auto result = Run({"-x", "--jobs", jobs, "-C", "out", "coll"});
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
        for (const char* jobs : kJobs) {
            SCOPED_TRACE(std::string(order.what) + ", --jobs " + jobs);
            fs::remove_all(workDir / "coll" / "B");
            fs::remove_all(workDir / "coll" / "X" / "B");
            fs::remove(workDir / "coll" / "X" / "A.TXT");
            std::vector<std::string> arguments = {"--jobs", jobs};
            arguments.insert(arguments.end(), order.arguments.begin(), order.arguments.end());
            const auto result = Run(arguments);
            EXPECT_EQ(result.out, kBanner + order.out + summary);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(Written(), With(images, With(In(order.innerFolder, kFirstFiles),
                                                   {{"coll/X/A.TXT", files[0].contents}})));
        }
    }
}

}  // namespace
