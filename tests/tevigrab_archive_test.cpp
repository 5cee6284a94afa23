// TEVIGRAB end to end on archives: images in zip, 7z, lzh and tar archives read in place,
// against the same images unpacked into folders; an archive given alone; sets of archives;
// archives beside folders; names; damaged and hostile archives; nothing written but the
// output. The archives are made at test time (tests/support/make_archive.py).
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/gzip_writer.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

using TevigrabArchive = TevigrabTest;

// A member of an archive to be made: its path, its bytes.
using Members = std::vector<std::pair<std::string, Bytes>>;

const Bytes kOne = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
const Bytes kTwo = d88_writer::ImageBytes(
    {tevidos_writer::VolumeDisk(kFiles), tevidos_writer::VolumeDisk(kSecondDisk)});
const Bytes kText = {'n', 'o', 't', 'e', 's', '\n'};

bool Windows() { return test_support::TargetIsWindows(); }

// A path as the program under test writes it.
std::string Native(std::string path) {
    if (Windows()) std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Makes the archive at path of kind (see make_archive.py) holding members.
void MakeArchive(const std::string& kind, const fs::path& path, const Members& members) {
    const test_support::TempDir sources;
    std::vector<std::string> arguments = {MAKE_ARCHIVE, kind, path.string()};
    for (std::size_t i = 0; i < members.size(); ++i) {
        const fs::path source = sources / std::to_string(i);
        test_support::WriteBytes(source, members[i].second);
        arguments.push_back(members[i].first + "=" + source.string());
    }
    const auto made = test_support::Run({"python3"}, arguments, sources.Path());
    ASSERT_EQ(made.exitStatus, 0) << made.err;
}

// Writes every member into the folder, as an unpacking would.
void Unpack(const fs::path& folder, const Members& members) {
    for (const auto& [name, bytes] : members) {
        fs::create_directories((folder / name).parent_path());
        test_support::WriteBytes(folder / name, bytes);
    }
}

// The files of the map whose paths begin with prefix.
FileMap Below(const FileMap& files, const std::string& prefix) {
    FileMap below;
    for (const auto& [name, bytes] : files) {
        if (name.compare(0, prefix.size(), prefix) == 0) below[name] = bytes;
    }
    return below;
}

// The text with every match of pattern replaced.
std::string Replaced(const std::string& text, const std::string& pattern, const std::string& by) {
    return std::regex_replace(text, std::regex(pattern), by);
}

// The text with every from replaced.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// The members every kind of archive holds: a title's two images, one compressed with gzip,
// and a text the run passes over, in the order every archiver keeps.
const Members kTitle = {{"Xanadu/Disk 1.d88", kOne},
                        {"Xanadu/Disk 2.d88.gz", gzip_writer::Gzipped(kTwo)},
                        {"Xanadu/readme.txt", kText}};

// One kind of archive, and its file name.
struct KindCase {
    const char* what;
    const char* kind;
    const char* name;
    const char* refusedOnWindows;  // the format's name, where Windows reads it not
};

void PrintTo(const KindCase& testCase, std::ostream* os) { *os << testCase.what; }

class ArchiveKind : public TevigrabTest, public testing::WithParamInterface<KindCase> {};

// An archive is the folder named after it: -x, -t and --json of it give what the same
// members unpacked into that folder give, but for the name each image is given by and the
// catalogue's members that say where in the archive an image lies.
TEST_P(ArchiveKind, ReadsAsTheMembersUnpackedIntoAFolder) {
    const std::string name = GetParam().name;
    MakeArchive(GetParam().kind, workDir / name, kTitle);
    Unpack(workDir / "Games", kTitle);
    if (Windows() && GetParam().refusedOnWindows) {
        const auto refused = Run({"-x", "-C", "out", name});
        EXPECT_EQ(refused.out, kBanner + "error: " + name + ": " + GetParam().refusedOnWindows +
                                   " archives are read by the Linux build and by the page; "
                                   "unpack it with 7-Zip first\n" +
                                   "\n0 images, 0 volumes, 0 files written, 0 unchanged, 0 "
                                   "kept, 0 with warnings, 1 error\n");
        EXPECT_EQ(refused.exitStatus, 2);
        return;
    }
    // The unpacked folder's image paths as the archive names its members (in a catalogue
    // of the Windows build, their backslashes escaped).
    const auto asArchive = [&](const std::string& text) {
        return Replaced(text, R"((^|[ "])Games(/|\\\\|\\)Xanadu(/|\\\\|\\))",
                        "$1" + name + ": Xanadu/");
    };
    const auto archived = [](std::string text) {
        text = Replaced(text, "1 archive, ", "");
        return Replaced(text, R"("archives":\["[^"]*"\],"member":"[^"]*",)", "");
    };
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-x", "-C", "out"}, {"-t", "-x"}, {"--json", "-x", "-l"}}) {
        fs::remove_all(workDir / "out");
        std::vector<std::string> fromFolder = options;
        fromFolder.push_back("Games");
        const auto folder = Run(fromFolder);
        const FileMap folderFiles = Below(Written(), "out/");
        fs::remove_all(workDir / "out");
        std::vector<std::string> fromArchive = options;
        fromArchive.push_back(name);
        const auto archive = Run(fromArchive);
        EXPECT_EQ(archived(archive.out), asArchive(folder.out)) << options[0];
        EXPECT_EQ(archived(archive.err), asArchive(folder.err)) << options[0];
        EXPECT_EQ(archive.exitStatus, folder.exitStatus) << options[0];
        EXPECT_EQ(Below(Written(), "out/"), folderFiles) << options[0];
        EXPECT_NE(folder.out, kBanner);
    }
    // The summary counts the archive, and each image's record says where it lies.
    const auto checked = Run({"-t", "-x", name});
    EXPECT_EQ(checked.out, kBanner +
                               "2 images, 1 archive, 3 volumes, 11 files checked, 0 with "
                               "warnings, 0 errors\n");
    const auto catalogue = Run({"--json", "-x", "-l", name});
    EXPECT_NE(catalogue.out.find("{\"type\":\"image\",\"path\":\"" + name +
                                 ": Xanadu/Disk 2.d88.gz\",\"archives\":[\"" + name +
                                 "\"],\"member\":\"Xanadu/Disk 2.d88.gz\",\"size\":" +
                                 std::to_string(kTwo.size())),
              std::string::npos)
        << catalogue.out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveKind,
                         testing::Values(KindCase{"zip deflated", "zip", "Games.zip", nullptr},
                                         KindCase{"zip stored", "zip-stored", "Games.zip", nullptr},
                                         KindCase{"zip64", "zip64", "Games.ZIP", nullptr},
                                         KindCase{"zip with data descriptors", "zip-descriptor",
                                                  "Games.zip", nullptr},
                                         KindCase{"7z", "7z", "Games.7z", "7z"},
                                         KindCase{"lzh", "lzh", "Games.lzh", "lzh"},
                                         KindCase{"tar", "tar", "Games.tar", "tar"},
                                         KindCase{"tar.gz", "tar.gz", "Games.tar.gz", "tar"}),
                         test_support::ByWhat());

// The archive is the image's file: a file of the disk named as it is never written over it.
TEST_F(TevigrabArchive, ArchiveIsNeverWrittenOver) {
    const Bytes named = d88_writer::ImageBytes(
        {tevidos_writer::VolumeDisk({{"G", "ZIP", tevidos_writer::Pattern(6, 1)}})});
    MakeArchive("zip", workDir / "G.ZIP", {{"g.d88", named}});
    const Bytes archive = test_support::ReadBytes(workDir / "G.ZIP");
    const auto result = Run({"G.ZIP"});
    EXPECT_EQ(result.out, kBanner + "\n" + Line(1, "G.ZIP", 0, 6) +
                              "error: Can't create G.ZIP: it is an image of this run\n" +
                              kComplete);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Written(), (FileMap{{"G.ZIP", archive}}));
}

// The one-image modes: an archive of one image stands for it, one of several or none says so.
TEST_F(TevigrabArchive, ArchiveOfOneImageStandsForIt) {
    MakeArchive("zip", workDir / "game.zip", {{"notes.txt", kText}, {"Game/Disk.d88", kOne}});
    test_support::WriteBytes(imagePath, kOne);
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-C", "archive"},
                                                    {"-l"},
                                                    {"--disks"},
                                                    {"-O"},
                                                    {"--json", "-l"}}) {
        std::vector<std::string> withImage = options;
        withImage.push_back(imagePath.string());
        std::vector<std::string> withArchive = options;
        withArchive.push_back("game.zip");
        const auto fromImage = Run(withImage);
        const auto fromArchive = Run(withArchive);
        EXPECT_EQ(
            Replaced(fromArchive.out, R"("archives":\["game.zip"\],"member":"Game/Disk.d88",)", ""),
            ReplacedAll(fromImage.out, imagePath.string(), "game.zip: Game/Disk.d88"))
            << options[0];
        EXPECT_EQ(fromArchive.err, fromImage.err) << options[0];
        EXPECT_EQ(fromArchive.exitStatus, 0) << options[0];
    }
    EXPECT_EQ(Below(Written(), "archive/"), Stored(FirstDiskFiles("archive/")));
}

TEST_F(TevigrabArchive, ArchiveOfSeveralImagesOrNoneSaysHowToGoOn) {
    MakeArchive("zip", workDir / "set.zip", {{"a.d88", kOne}, {"b/c.d77", kOne}, {"d.88D", kOne}});
    MakeArchive("zip", workDir / "none.zip", {{"notes.txt", kText}});
    const auto several = Run({"set.zip"});
    EXPECT_EQ(several.out, kBanner +
                               "error: set.zip holds 3 images; give -x to extract each "
                               "into its own folder, or -l -x to list them\n");
    EXPECT_EQ(several.exitStatus, 2);
    const auto none = Run({"-l", "none.zip"});
    EXPECT_EQ(none.out, kBanner + "error: none.zip holds no image (.d88, .d77, .88d)\n");
    EXPECT_EQ(none.exitStatus, 2);
    const auto noneEach = Run({"-x", "-l", "none.zip"});
    EXPECT_EQ(noneEach.out, kBanner +
                                "warning: none.zip holds no image (.d88, .d77, .88d)\n\n"
                                "0 images, 1 archive, 0 volumes, 0 files listed, 0 with "
                                "warnings, 0 errors\n");
    EXPECT_EQ(noneEach.exitStatus, 1);
    // One that cannot be read says why, as an image that cannot be opened does.
    const auto missing = Run({"-l", "missing.zip"});
    EXPECT_EQ(missing.out, kBanner + "error: Can't open missing.zip: " +
                               Reason(ENOENT, "File not found.") + "\n");
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(Written().size(), 2U);
}

// A set of per-title archives, as collections are shared: each title's archive opened in
// turn, its images in folders at their places inside the set's folder.
TEST_F(TevigrabArchive, SetOfTitleArchivesGoesIntoOneTreeOfFolders) {
    MakeArchive("zip", top / "Xanadu.zip", {{"Disk 1.d88", kOne}, {"Disk 2.d88", kTwo}});
    MakeArchive("zip-stored", top / "Ys.zip", {{"Ys/Disk 1.d88.gz", gzip_writer::Gzipped(kOne)}});
    MakeArchive("zip", workDir / "set.zip",
                {{"PC-88/Xanadu.zip", test_support::ReadBytes(top / "Xanadu.zip")},
                 {"PC-88/Ys.zip", test_support::ReadBytes(top / "Ys.zip")}});
    fs::remove(top / "Xanadu.zip");
    fs::remove(top / "Ys.zip");
    const auto result = Run({"-x", "-C", "out", "set.zip"});
    const auto into = [](const std::string& folder) {
        return " into " + Native("out/set/PC-88/" + folder) + "\n";
    };
    EXPECT_EQ(result.out,
              kBanner + "\nExtracting set.zip: PC-88/Xanadu.zip: Disk 1.d88" +
                  into("Xanadu/Disk 1") + kFirstListing + kComplete +
                  "\nExtracting set.zip: PC-88/Xanadu.zip: Disk 2.d88 disk 0" +
                  into("Xanadu/Disk 2/disk0") + kFirstListing + kComplete +
                  "\nExtracting set.zip: PC-88/Xanadu.zip: Disk 2.d88 disk 1" +
                  into("Xanadu/Disk 2/disk1") + kSecondListing + kComplete +
                  "\nExtracting set.zip: PC-88/Ys.zip: Ys/Disk 1.d88.gz" + into("Ys/Ys/Disk 1") +
                  kFirstListing + kComplete +
                  "\n3 images, 3 archives, 4 volumes, 16 files written, 0 unchanged, 0 kept, 0 "
                  "with warnings, 0 errors\n");
    EXPECT_EQ(result.exitStatus, 0);
    FileMap expected = Stored(FirstDiskFiles("out/set/PC-88/Xanadu/Disk 1/"));
    expected = With(expected, Stored(FirstDiskFiles("out/set/PC-88/Xanadu/Disk 2/disk0/")));
    expected["out/set/PC-88/Xanadu/Disk 2/disk1/SECOND.DAT"] = kSecondDisk[0].contents;
    expected = With(expected, Stored(FirstDiskFiles("out/set/PC-88/Ys/Ys/Disk 1/")));
    EXPECT_EQ(Below(Written(), "out/"), expected);
}

// Archives found in a folder's tree beside images and folders: the archive is a folder of
// the tree, and one named as a real folder beside it shares no image's folder with it.
TEST_F(TevigrabArchive, ArchivesInAFolderTreeBesideImagesAndFolders) {
    fs::create_directories(workDir / "coll/PC-88/Games/Xanadu");
    test_support::WriteBytes(workDir / "coll/PC-88/Games/Xanadu/Disk 1.d88", kOne);
    test_support::WriteBytes(workDir / "coll/Alone.d88", kOne);
    MakeArchive("zip", workDir / "coll/PC-88/Games.zip",
                {{"Xanadu/Disk 1.d88", kOne}, {"Ys/Disk 1.d88", kOne}});
    const auto result = Run({"-x", "-q", "-C", "out", "coll"});
    EXPECT_EQ(result.out,
              kBanner + "error: " + Native("coll/PC-88/Games.zip") +
                  ": Xanadu/Disk 1.d88: its folder " +
                  Native("out/coll/PC-88/Games/Xanadu/Disk 1") + " is already used by " +
                  Native("coll/PC-88/Games/Xanadu/Disk 1.d88") +
                  " in this run\n"
                  "hint: give the folder that holds these images (TEVIGRAB -x -C out FOLDER): "
                  "each then goes into a folder at its place in the tree\n"
                  "4 images, 1 archive, 3 volumes, 15 files written, 0 unchanged, 0 kept, 0 "
                  "with warnings, 1 error\n");
    EXPECT_EQ(result.exitStatus, 2);
    FileMap expected = Stored(FirstDiskFiles("out/coll/Alone/"));
    expected = With(expected, Stored(FirstDiskFiles("out/coll/PC-88/Games/Xanadu/Disk 1/")));
    expected = With(expected, Stored(FirstDiskFiles("out/coll/PC-88/Games/Ys/Disk 1/")));
    EXPECT_EQ(Below(Written(), "out/"), expected);
}

// Members' names as the archiver wrote them: UTF-8 as it is, code page 932 decoded as -j
// decodes, a byte that decodes to nothing '_'; and every name through the folder rules, so
// that nothing reaches outside the archive's folder.
TEST_F(TevigrabArchive, MemberNamesAreReadAndMadeSafeAsFolderNames) {
    MakeArchive("zip", workDir / "utf8.zip", {{"ゲーム/表.d88", kOne}});
    MakeArchive("zip-cp932", workDir / "cp932.zip", {{"ゲーム/表.d88", kOne}});
    MakeArchive("zip", workDir / "odd.zip",
                {{"../../up.d88", kOne},
                 {"/abs/C:/drive.d88", kOne},
                 {"win\\back\\slash.d88", kOne},
                 {"./dot/../x.d88", kOne}});
    const auto result = Run({"-x", "-C", "out", "-q", "utf8.zip", "cp932.zip", "odd.zip"});
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    FileMap expected = Stored(FirstDiskFiles("out/utf8/ゲーム/表/"));
    expected = With(expected, Stored(FirstDiskFiles("out/cp932/ゲーム/表/")));
    expected = With(expected, Stored(FirstDiskFiles("out/odd/...files/...files/up/")));
    expected = With(expected, Stored(FirstDiskFiles("out/odd/abs/C_/drive/")));
    expected = With(expected, Stored(FirstDiskFiles("out/odd/win/back/slash/")));
    expected = With(expected, Stored(FirstDiskFiles("out/odd/dot/...files/x/")));
    EXPECT_EQ(Below(Written(), "out/"), expected);
}

// The names of the other formats as their archivers wrote them, where Linux reads them:
// 7z's UTF-16, tar's bytes in UTF-8 and in code page 932, and lzh's in code page 932.
TEST_F(TevigrabArchive, MemberNamesOfEveryFormatAreReadAsWritten) {
    if (Windows()) GTEST_SKIP() << "Windows reads zip archives only";
    const std::vector<std::pair<const char*, std::string>> made = {{"7z", "seven.7z"},
                                                                   {"tar", "utf8.tar"},
                                                                   {"tar-cp932", "cp932.tar"},
                                                                   {"lzh-cp932", "lzh.lzh"}};
    std::vector<std::string> arguments = {"-x", "-C", "out", "-q"};
    FileMap expected;
    for (const auto& [kind, name] : made) {
        MakeArchive(kind, workDir / name, {{"ゲーム/表.d88", kOne}});
        arguments.push_back(name);
        const std::string folder = name.substr(0, name.find('.'));
        expected = With(expected, Stored(FirstDiskFiles("out/" + folder + "/ゲーム/表/")));
    }
    const auto result = Run(arguments);
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(Below(Written(), "out/"), expected);
}

// A bad or hostile member: one line naming the archive, the member and why; that image
// counts as one that cannot be opened, and the other members go on.
struct HostileCase {
    const char* what;
    const char* kind;
    const char* reason;
    bool linuxOnly;
};

void PrintTo(const HostileCase& testCase, std::ostream* os) { *os << testCase.what; }

class HostileMember : public TevigrabTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileMember, IsOneLineAndTheOtherMembersGoOn) {
    if (GetParam().linuxOnly && Windows()) GTEST_SKIP() << "Windows reads no tar archive";
    const std::string name = std::string("set.") + (GetParam().kind[0] == 't' ? "tar" : "zip");
    MakeArchive(GetParam().kind, workDir / name,
                {{"Xanadu/Disk 1.d88", kOne}, {"Xanadu/Disk 2.d88", kOne}});
    const auto result = Run({"-t", "-x", name});
    EXPECT_EQ(result.out, kBanner + "error: " + name + ": Xanadu/Disk 1.d88: " + GetParam().reason +
                              "\n2 images, 1 archive, 1 volume, 5 files checked, 0 with "
                              "warnings, 1 error\n");
    EXPECT_EQ(result.exitStatus, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Members, HostileMember,
    testing::Values(
        HostileCase{"CRC mismatch", "zip-bad-crc", "its data is damaged (CRC mismatch)", false},
        HostileCase{"encrypted", "zip-encrypted", "it is encrypted", false},
        HostileCase{"past its declared size", "zip-past-size",
                    "it does not unpack to the size its archive gives it", false},
        HostileCase{"symbolic link", "zip-symlink", "it is a symbolic link, not a file", false},
        HostileCase{"hard link", "tar-hardlink", "it is a hard link, not a file", true},
        HostileCase{"device", "tar-device", "it is a device, not a file", true}),
    test_support::ByWhat());

// Members passed over before an image in a 7z archive's solid block (7z stores them sorted
// by name), whatever their sizes come to (libarchive 3.6 lost its place after a multiple of
// 64 KiB), leave the image whole.
TEST_F(TevigrabArchive, MembersPassedOverBeforeAnImageIn7zLeaveItWhole) {
    if (Windows()) GTEST_SKIP() << "Windows reads no 7z archive";
    for (const std::size_t passedOver :
         {std::size_t{65536}, std::size_t{65537}, std::size_t{3 * 65536}}) {
        MakeArchive("7z", workDir / "set.7z",
                    {{"Xanadu/BIOS.ROM", Bytes(passedOver / 2, 0x55)},
                     {"Xanadu/Cover.txt", Bytes(passedOver - passedOver / 2, 'n')},
                     {"Xanadu/Disk 1.d88", kOne}});
        const auto result = Run({"-t", "-x", "set.7z"});
        EXPECT_EQ(result.out, kBanner +
                                  "1 image, 1 archive, 1 volume, 5 files checked, 0 with "
                                  "warnings, 0 errors\n")
            << passedOver;
        EXPECT_EQ(result.exitStatus, 0) << passedOver;
        fs::remove(workDir / "set.7z");
    }
}

// A member is held in memory whole, as an image from a pipe: at most 128 MiB.
TEST_F(TevigrabArchive, MemberPast128MiBIsRefused) {
    MakeArchive("zip", workDir / "big.zip",
                {{"big.d88", Bytes(128 * 1024 * 1024 + 1, 0)}, {"small.d88", kOne}});
    const auto result = Run({"-x", "-l", "-q", "big.zip"});
    EXPECT_EQ(result.out, kBanner +
                              "error: big.zip: big.d88: it unpacks to more than 128 MiB\n"
                              "2 images, 1 archive, 1 volume, 5 files listed, 0 with "
                              "warnings, 1 error\n");
    EXPECT_EQ(result.exitStatus, 2);
}

// A damaged or cut-short archive: what lies before the damage is read, then one line.
TEST_F(TevigrabArchive, ArchiveCutShortIsReadUpToTheDamage) {
    MakeArchive("zip-descriptor", workDir / "cut.zip",
                {{"a.d88", kOne}, {"b.d88", kTwo}, {"c.d88", kOne}});
    Bytes bytes = test_support::ReadBytes(workDir / "cut.zip");
    bytes.resize(bytes.size() / 2);
    test_support::WriteBytes(workDir / "cut.zip", bytes);
    const auto result = Run({"-t", "-x", "cut.zip"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.out.find("error: cut.zip"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
}

// Archives inside archives are opened five deep; one deeper is a line of its own.
TEST_F(TevigrabArchive, ArchivesNestedDeeperThanTheLimitAreNotOpened) {
    Bytes inner = kOne;
    std::string name = "disk.d88";
    std::string path;
    for (int depth = 6; depth >= 1; --depth) {
        MakeArchive("zip", top / "nest.zip", {{name, inner}, {"top.d88", kOne}});
        inner = test_support::ReadBytes(top / "nest.zip");
        name = "nest" + std::to_string(depth) + ".zip";
    }
    fs::rename(top / "nest.zip", workDir / "nest.zip");
    const auto result = Run({"-t", "-x", "nest.zip"});
    EXPECT_EQ(result.out, kBanner +
                              "error: nest.zip: nest2.zip: nest3.zip: nest4.zip: nest5.zip: "
                              "nest6.zip: archives are opened 5 inside one another at most, "
                              "and this one lies deeper\n"
                              "5 images, 5 archives, 5 volumes, 25 files checked, 0 with "
                              "warnings, 1 error\n");
    EXPECT_EQ(result.exitStatus, 2);
}

// A zip dropped on TEVIGRAB.exe in Explorer: the folder it stands for is made beside it,
// each image at its place inside.
TEST_F(TevigrabArchive, ArchiveDroppedInExplorerGoesIntoAFolderBesideIt) {
    if (!Windows()) GTEST_SKIP() << "only the Windows program can be started from Explorer";
    MakeArchive("zip", top / "Games.zip", {{"Xanadu/Disk 1.d88", kOne}, {"notes.txt", kText}});
    test_support::RunOptions explorer;
    explorer.terminal = test_support::Terminal::kInputAndOutput;
    explorer.enterAfter = "Press any key to close this window.";
    std::string folder = "Z:" + top.Path().string();
    for (char& c : folder) c = c == '/' ? '\\' : c;
    const auto result = Run({folder + "\\Games.zip"}, explorer);
    EXPECT_TRUE(result.waitedForEnter);
    EXPECT_NE(result.out.find("1 image, 1 archive, 1 volume, 5 files written"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Below(Written(), "../Games/"), Stored(FirstDiskFiles("../Games/Xanadu/Disk 1/")));
}

// Members are unpacked in memory: a run whose files may hold at most 64 KiB, its output
// among them, reads them all, though every member would take more.
TEST_F(TevigrabArchive, NothingIsWrittenToDiskButTheOutput) {
    if (Windows()) GTEST_SKIP() << "wine has no file size limit";
    MakeArchive("zip-stored", top / "title.zip", {{"Disk 1.d88", kOne}});
    MakeArchive("zip", workDir / "set.zip",
                {{"title.zip", test_support::ReadBytes(top / "title.zip")}, {"b.d88", kTwo}});
    test_support::RunOptions noFileBytes;
    noFileBytes.fileSizeLimit = 64 * 1024;
    const auto checked = Run({"-t", "-x", "set.zip"}, noFileBytes);
    EXPECT_EQ(checked.out, kBanner +
                               "2 images, 2 archives, 3 volumes, 11 files checked, 0 with "
                               "warnings, 0 errors\n");
    EXPECT_EQ(checked.exitStatus, 0);
    const auto catalogue = Run({"--json", "-x", "-l", "set.zip"}, noFileBytes);
    EXPECT_EQ(catalogue.exitStatus, 0);
    EXPECT_EQ(catalogue.err,
              "2 images, 2 archives, 3 volumes, 11 files listed, 0 with warnings, "
              "0 errors\n");
}

}  // namespace
