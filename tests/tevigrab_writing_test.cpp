// TEVIGRAB end to end, changing images: --create, --append, --delete and --rename, every byte
// of the image outside the volume's changed bytes held against the old image, the names a
// disk can hold, the limits, the images refused, and faults, signals and other programs and
// runs at every step of the rewrite.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/gzip_writer.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;
using d88_writer::Sector;

// The area spans five sectors of 1,024 bytes. On the disks here it is sectors 5 to 9 of track 0,
// since the tests treat sectors 1 to 4 as lying outside the volume.
constexpr std::size_t kSystemAreaSize = 5120;
// The limit follows from the layout: 32 bytes of signature and 317 records of 16 bytes reach byte
// 5104, and the last 16 bytes of the 5120 then still have room for the end marker.
constexpr std::size_t kMaxFiles = 317;
// The tool's messages show the image under the name it was given, and many expected texts below
// spell out disk.d88, so a new name here has to be changed there too.
const std::string kImage = "disk.d88";

// A file as a record holds it, with the record bytes nothing interprets.
struct Held {
    // Name and extension are kept without padding and in the disk's own case; Record is what turns
    // them into record bytes.
    std::string name;
    std::string extension;
    Bytes bytes;
    // Zero is also what a record made for a newly added file is expected to hold here and in byte
    // 15. A renamed or replaced file is expected to keep the values it had.
    std::uint8_t byte11 = 0;
    std::uint8_t byte15 = 0;
};

// The bytes of a record for file.
Bytes RecordOf(const Held& file) {
    // Record knows nothing of bytes 11 and 15, so they are set after it returns. With bytes 0 to
    // 10 taken by the name, that leaves bytes 12 to 14 for the size.
    Bytes record = Record(file.name, file.extension, static_cast<std::uint32_t>(file.bytes.size()));
    record[11] = file.byte11;
    record[15] = file.byte15;
    return record;
}

// A volume's two areas.
struct Areas {
    Bytes system;
    Bytes data;
};

// Areas whose every byte the volume leaves alone holds something of its own: the bytes 8 to
// 31, the records' bytes 11 and 15, what follows the end marker, and the data after the
// files.
Areas BusyAreas(const std::vector<Held>& files) {
    // The pattern has to come first: signature, records and files are then laid over it, and
    // whatever shows through afterwards is a byte that a change must not touch.
    Areas areas{Pattern(kSystemAreaSize, 90), Pattern(kDataAreaSize, 60)};
    // Eight characters are copied, without the literal's terminating zero, so that byte 8 keeps
    // its pattern.
    std::copy_n("TEVI-DOS", 8, areas.system.begin());
    // The first record follows the 32 bytes of the signature. The two positions advance
    // separately, one by 16 for each record and the other by the size of each file. Nothing is
    // checked against the areas' ends, so the files passed in have to fit.
    std::size_t at = 32;
    std::size_t data = 0;
    for (const Held& file : files) {
        const Bytes record = RecordOf(file);
        std::copy(record.begin(), record.end(), areas.system.begin() + static_cast<long>(at));
        std::copy(file.bytes.begin(), file.bytes.end(),
                  areas.data.begin() + static_cast<long>(data));
        at += 16;
        data += file.bytes.size();
    }
    // One byte ends the list. With three files it goes to 32 + 3 * 16 = 80, and the bytes from 81
    // on keep their pattern.
    areas.system[at] = 0xFF;
    return areas;
}

// The areas with the volume holding files now, as a change must leave them: the records and
// the first byte of the end marker, and the files back to back; nothing else.
Areas Changed(Areas areas, const std::vector<Held>& files) {
    std::size_t at = 32;
    std::size_t data = 0;
    for (const Held& file : files) {
        const Bytes record = RecordOf(file);
        std::copy(record.begin(), record.end(), areas.system.begin() + static_cast<long>(at));
        std::copy(file.bytes.begin(), file.bytes.end(),
                  areas.data.begin() + static_cast<long>(data));
        at += 16;
        data += file.bytes.size();
    }
    // When the list gets shorter, this lands on the first byte of an old record. After one of
    // three files is deleted it is byte 64; bytes 65 to 79 of the old third record stay, and so
    // does the old marker at byte 80.
    areas.system[at] = 0xFF;
    return areas;
}

// A disk holding areas, with track 0's first four sectors of bytes of their own and a damaged
// sector on a track outside the volume, which a change must leave as they are.
Disk DiskOf(const Areas& areas, std::uint8_t writeProtect = 0) {
    // VolumeDisk lays out the whole disk first, and the lines below then alter parts of it that
    // the volume does not use. The write-protect mark is carried into the header, so that a
    // changed image can be expected to have it still.
    Disk disk = tevidos_writer::VolumeDisk(areas.system, areas.data);
    disk.name = "BUSY DISK";
    disk.writeProtect = writeProtect;
    for (int r = 1; r <= 4; ++r) {
        // Each of the four sectors gets a seed of its own, so two of them swapped or one copied
        // over another would show in the comparison.
        d88_writer::SectorOf(disk, 0, r).data = Pattern(1024, static_cast<std::uint8_t>(r));
    }
    // Cylinder 80 of a two-sided disk begins at track 2 * 80 = 160, well past track 153, where the
    // volume ends. Its status marks it as damaged, which a change has to tolerate here although it
    // refuses the same status inside the volume.
    Sector outside;
    outside.c = 80;
    outside.data = Pattern(1024, 33);
    outside.status = 0xB0;
    disk.tracks[160] = {outside};
    return disk;
}

// The sizes differ widely, so moving one file shifts the next by an amount no other pair shares:
// the files start at data bytes 0, 300 and 5300 and end at 5370. The six values for bytes 11 and
// 15 all differ, which shows whether they travel with their own record.
const std::vector<Held> kThree = {
    {"ALPHA", "BIN", Pattern(300, 1), 0xA1, 0xB1},
    {"BETA", "TXT", Pattern(5000, 2), 0xA2, 0xB2},
    {"GAMMA", "DAT", Pattern(70, 3), 0xA3, 0xB3},
};
// It stands before the disk being changed, so the changed disk does not begin at byte 0 of the
// image, and a write that left out that offset would damage this one.
const Disk kOtherDisk = tevidos_writer::VolumeDisk(kSecondDisk);

// The line that ends every change.
std::string Records(const std::vector<Held>& files) {
    std::size_t used = 0;
    for (const Held& file : files) used += file.bytes.size();
    return std::to_string(files.size()) + " of 317 records, " +
           std::to_string(kDataAreaSize - used) + " bytes free\n";
}

// The work folder holds the image, the files to add and anything a run leaves behind, so the
// helpers all work relative to it. Each test first puts an image or files there, then calls Run,
// then compares Image and LeftOver with what it expects.
class TevigrabWriting : public TevigrabTest {
  protected:
    fs::path ImageAt() const { return workDir / kImage; }
    void PutImage(const Bytes& bytes) const { test_support::WriteBytes(ImageAt(), bytes); }
    Bytes Image() const { return test_support::ReadBytes(ImageAt()); }
    void PutFile(const std::string& name, const Bytes& bytes) const {
        test_support::WriteBytes(workDir / name, bytes);
    }
    // The names in the work folder the run left, but the files the test put there.
    std::vector<std::string> LeftOver() const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(workDir)) {
            const std::string name = entry.path().filename().string();
            // Finding the prefix from position 0 backwards is a test for "begins with". The
            // temporary files of a rewrite have names of the form .TEVIGRAB-*.tmp, so an empty
            // result means that none stayed.
            if (name.rfind(".TEVIGRAB", 0) == 0) left.push_back(name);
        }
        return left;
    }
};

// One change to the three-file volume on disk 1 of two: what the run is given, what it
// says, and the files the volume then holds.
struct ChangeCase {
    const char* what;
    // The test puts the image name in after the first argument: {"--delete", "-e", "txt"} is run
    // as -d 1 --delete disk.d88 -e txt. The list must therefore not be empty, and must begin with
    // the option that names the change.
    std::vector<std::string> arguments;  // the image goes after the first
    FileMap hostFiles;                   // put in the work folder first
    std::string out;                     // after the banner
    // The order matters, as it decides both the records and where each file's bytes lie in the
    // expected image.
    std::vector<Held> files;             // the volume afterwards
};

// googletest finds this through the argument's type and prints the short description on a failure,
// where it would otherwise dump the raw bytes of the structure.
void PrintTo(const ChangeCase& test, std::ostream* os) { *os << test.what; }

class Change : public TevigrabWriting, public testing::WithParamInterface<ChangeCase> {};

TEST_P(Change, ChangesTheVolumeAndNoOtherByte) {
    const ChangeCase& test = GetParam();
    // The same old areas are used to build the image and, through Changed, the expected one, so
    // the two differ just where the change is meant to write.
    const Areas old = BusyAreas(kThree);
    PutImage(d88_writer::ImageBytes({kOtherDisk, DiskOf(old)}));
    for (const auto& [name, bytes] : test.hostFiles) PutFile(name, bytes);
    // The -d 1 selects the second disk of the image; disk 0 stands by to show writes that went
    // astray.
    std::vector<std::string> arguments = {"-d", "1", test.arguments.front(), kImage};
    arguments.insert(arguments.end(), test.arguments.begin() + 1, test.arguments.end());
    const auto result = Run(arguments);
    EXPECT_EQ(result.out, kBanner + test.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    // Every byte but the volume's changed ones, disk 0 and every header among them.
    EXPECT_EQ(Image(), d88_writer::ImageBytes({kOtherDisk, DiskOf(Changed(old, test.files))}));
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
    // And TEVIGRAB reads the files back as they went in.
    const auto extracted = Run({"-d", "1", "-C", "out", kImage});
    EXPECT_EQ(extracted.exitStatus, 0);
    FileMap expected;
    for (const Held& file : test.files) {
        // The dot is there even with an empty extension, so the file renamed to NOTES is extracted
        // as NOTES. with its dot at the end.
        expected[tevigrab_test::Stored("out/" + file.name + "." + file.extension)] = file.bytes;
    }
    // The files that were added must still be in the work folder with their old bytes: adding
    // copies them and does not move them.
    for (const auto& [name, bytes] : test.hostFiles) expected[name] = bytes;
    FileMap written = Written();
    // The image was compared in full above, and it is no extracted file, so it is taken out before
    // the folder is compared.
    written.erase(kImage);
    EXPECT_EQ(written, expected);
}

// The sizes are chosen against the three files: 9000 is more than BETA's 5000 and pushes GAMMA
// from data byte 5300 to 9300, 10 is less than ALPHA's 300 and pulls the later files forward, and
// 10240 fills ten whole sectors while starting in the middle of one.
const Bytes kLarger = Pattern(9000, 7);
const Bytes kSmaller = Pattern(10, 8);
const Bytes kNew = Pattern(10240, 9);
// These copy from kThree while the program starts, and objects in one source file are initialized
// from top to bottom, so the line has to stay below kThree.
const Held kAlpha = kThree[0], kBeta = kThree[1], kGamma = kThree[2];

// Both forms take a copy and alter just the part named. Bytes 11 and 15 stay as they were, so a
// renamed or replaced file is expected to carry them along.
Held With(Held file, const std::string& name, const std::string& extension) {
    file.name = name;
    file.extension = extension;
    return file;
}
Held With(Held file, const Bytes& bytes) {
    file.bytes = bytes;
    return file;
}

// Deletes and renames are tried on the first, middle and last record, since each moves a different
// share of what follows. Names match whatever their case: beta.txt deletes BETA.TXT and g* finds
// GAMMA.DAT. A replaced file keeps its place in the list but takes the name as given, so
// small::alpha.bin leaves a record reading alpha.bin. With -k the file skipped does not stop the
// next one from being added.
INSTANTIATE_TEST_SUITE_P(
    Volumes, Change,
    testing::Values(
        ChangeCase{"delete the first",
                   {"--delete", "ALPHA.BIN"},
                   {},
                   "deleted ALPHA.BIN\n" + Records({kBeta, kGamma}),
                   {kBeta, kGamma}},
        ChangeCase{"delete a middle one",
                   {"--delete", "beta.txt"},
                   {},
                   "deleted BETA.TXT\n" + Records({kAlpha, kGamma}),
                   {kAlpha, kGamma}},
        ChangeCase{"delete the last",
                   {"--delete", "GAMMA.DAT"},
                   {},
                   "deleted GAMMA.DAT\n" + Records({kAlpha, kBeta}),
                   {kAlpha, kBeta}},
        ChangeCase{"delete by extension",
                   {"--delete", "-e", "txt"},
                   {},
                   "deleted BETA.TXT\n" + Records({kAlpha, kGamma}),
                   {kAlpha, kGamma}},
        ChangeCase{"delete by patterns",
                   {"--delete", "-m", "*.TXT", "-m", "g*"},
                   {},
                   "deleted BETA.TXT\ndeleted GAMMA.DAT\n" + Records({kAlpha}),
                   {kAlpha}},
        ChangeCase{"delete every file",
                   {"--delete", "*"},
                   {},
                   "deleted ALPHA.BIN\ndeleted BETA.TXT\ndeleted GAMMA.DAT\n" + Records({}),
                   {}},
        ChangeCase{"rename the first",
                   {"--rename", "ALPHA.BIN", "First.b"},
                   {},
                   "renamed ALPHA.BIN to First.b\n" + Records(kThree),
                   {With(kAlpha, "First", "b"), kBeta, kGamma}},
        ChangeCase{"rename a middle one",
                   {"--rename", "BETA.TXT", "NOTES"},
                   {},
                   "renamed BETA.TXT to NOTES.\n" + Records(kThree),
                   {kAlpha, With(kBeta, "NOTES", ""), kGamma}},
        ChangeCase{"rename the last",
                   {"--rename", "GAMMA.DAT", "ZZZZZZZZ.ZZZ"},
                   {},
                   "renamed GAMMA.DAT to ZZZZZZZZ.ZZZ\n" + Records(kThree),
                   {kAlpha, kBeta, With(kGamma, "ZZZZZZZZ", "ZZZ")}},
        ChangeCase{"rename in its own case",
                   {"--rename", "BETA.TXT", "Beta.txt"},
                   {},
                   "renamed BETA.TXT to Beta.txt\n" + Records(kThree),
                   {kAlpha, With(kBeta, "Beta", "txt"), kGamma}},
        ChangeCase{
            "add after the last",
            {"--append", "new.bin"},
            {{"new.bin", kNew}},
            "added new.bin (10240)\n" + Records({kAlpha, kBeta, kGamma, {"new", "bin", kNew}}),
            {kAlpha, kBeta, kGamma, {"new", "bin", kNew}}},
        ChangeCase{"add under a name given",
                   {"-r", "new.bin::NEW.BIN", "new.bin::SECOND"},
                   {{"new.bin", kNew}},
                   "added NEW.BIN (10240)\nadded SECOND. (10240)\n" +
                       Records({kAlpha, kBeta, kGamma, {"NEW", "BIN", kNew}, {"SECOND", "", kNew}}),
                   {kAlpha, kBeta, kGamma, {"NEW", "BIN", kNew}, {"SECOND", "", kNew}}},
        ChangeCase{"replace with a larger file",
                   {"-r", "big::BETA.TXT"},
                   {{"big", kLarger}},
                   "replaced BETA.TXT (9000)\n" + Records({kAlpha, With(kBeta, kLarger), kGamma}),
                   {kAlpha, With(kBeta, kLarger), kGamma}},
        ChangeCase{"replace with a smaller file",
                   {"-r", "small::alpha.bin"},
                   {{"small", kSmaller}},
                   "replaced alpha.bin (10)\n" +
                       Records({With(With(kAlpha, kSmaller), "alpha", "bin"), kBeta, kGamma}),
                   {With(With(kAlpha, kSmaller), "alpha", "bin"), kBeta, kGamma}},
        ChangeCase{
            "keep the disk's file",
            {"-r", "-k", "small::GAMMA.DAT", "new.bin"},
            {{"small", kSmaller}, {"new.bin", kNew}},
            "kept GAMMA.DAT: the disk holds a file of that name (-k)\nadded new.bin (10240)\n" +
                Records({kAlpha, kBeta, kGamma, {"new", "bin", kNew}}),
            {kAlpha, kBeta, kGamma, {"new", "bin", kNew}}}),
    test_support::ByWhat());

// The free bytes follow from the sizes: 37 + 256 + 0 = 293 leaves 1410048 - 293 = 1409755, and
// 1500 more leaves 1408255. The empty file takes a record but no data.
TEST_F(TevigrabWriting, CreateThenAddThenExtractGivesTheSameBytes) {
    PutFile("hello.bas", Pattern(37, 1));
    PutFile("CHARS.BIN", Pattern(256, 2));
    PutFile("empty", {});
    PutFile("later.txt", Pattern(1500, 3));
    const auto created = Run({"-c", "-V", "MY DATA", kImage, "hello.bas", "CHARS.BIN", "empty"});
    EXPECT_EQ(created.out, kBanner +
                               "created disk.d88\nadded hello.bas (37)\nadded CHARS.BIN (256)\n"
                               "added empty. (0)\n3 of 317 records, 1409755 bytes free\n");
    EXPECT_EQ(created.exitStatus, 0);
    // A standard 2HD disk, as the test image writer lays one out: header, track table,
    // sectors 1 to 9 of 1,024 bytes on tracks 0 to 153, status normal.
    Disk expected = tevidos_writer::VolumeDisk(
        {{"hello", "bas", Pattern(37, 1)}, {"CHARS", "BIN", Pattern(256, 2)}, {"empty", "", {}}});
    // VolumeDisk gives its disk a name of its own, so the one passed with -V has to replace it
    // before the images are compared.
    expected.name = "MY DATA";
    EXPECT_EQ(Image(), d88_writer::ImageBytes({expected}));

    const auto added = Run({"--append", kImage, "later.txt"});
    EXPECT_EQ(added.out,
              kBanner + "added later.txt (1500)\n4 of 317 records, 1408255 bytes free\n");
    // --disks shows the room left, as the change said.
    EXPECT_EQ(
        Run({"--disks", kImage}).out,
        kBanner + "\n" + kDiskHeader + "   0 MY DATA          2HD   no        yes      1408255\n");
    const auto extracted = Run({"-C", "out", kImage});
    EXPECT_EQ(extracted.exitStatus, 0);
    FileMap written = Written();
    for (const char* name : {"hello.bas", "CHARS.BIN", "later.txt"}) {
        // The source files still lie in the work folder beside the extracted ones, so each pair is
        // compared directly. The file called empty is checked apart below, because it comes back
        // with a dot at the end of its name.
        EXPECT_EQ(written["out/" + std::string(name)], written[name]) << name;
    }
    EXPECT_EQ(written[tevigrab_test::Stored("out/empty.")], Bytes{});
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

// A name given for the disk: stored as these record bytes, or refused for this reason.
struct NameCase {
    const char* what;
    std::string name;
    bool shiftJis;
    // All 11 bytes are written out, with spaces padding the name to 8 and the extension to 3. An
    // empty string means refusal and picks the other branch of the test, so an accepted name must
    // always have its bytes here.
    std::string stored;  // record bytes 0 to 10 (empty: refused)
    std::string reason;  // after "error: the name NAME "
};

void PrintTo(const NameCase& test, std::ostream* os) { *os << test.what; }

class Names : public TevigrabWriting, public testing::WithParamInterface<NameCase> {};

TEST_P(Names, AreStoredOnlyWhereTheyComeBackTheSame) {
    const NameCase& test = GetParam();
    PutFile("source", Pattern(5, 1));
    // What follows the double colon is the name for the disk. The host file is called source in
    // each case, so the host's file system never has to hold the odd names tried.
    std::vector<std::string> arguments = {"-c", kImage, "source::" + test.name};
    // The -j goes before the other arguments, which keeps -c next to its image.
    if (test.shiftJis) arguments.insert(arguments.begin(), "-j");
    const auto result = Run(arguments);
    if (test.stored.empty()) {
        // A control byte is shown as '_', as every line shows one.
        std::string shown = test.name;
        std::replace(shown.begin(), shown.end(), '\t', '_');
        EXPECT_EQ(result.out, kBanner + "error: the name " + shown + " " + test.reason + "\n");
        EXPECT_EQ(result.exitStatus, 2);
        // A refused name must not leave a half-made or empty image behind.
        EXPECT_FALSE(fs::exists(ImageAt()));
        return;
    }
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    // The first record: the disk header, track 0's sectors 1 to 4, a sector header, and
    // the signature's 32 bytes before it.
    const Bytes image = Image();
    // This comes to 688 + 4160 + 16 + 32 = 4896. Reading the bytes from the raw image keeps the
    // check apart from the tool's own listing, where the same mistake in writing and reading would
    // cancel out.
    const std::size_t record = 688 + 4 * (16 + 1024) + 16 + 32;
    EXPECT_EQ(std::string(image.begin() + record, image.begin() + record + 11), test.stored);
    // Read back as it was given.
    const auto listed = Run(test.shiftJis ? std::vector<std::string>{"-l", "-j", kImage}
                                          : std::vector<std::string>{"-l", kImage});
    // The space in front keeps a longer name that merely ends in this one from matching. A name
    // without an extension is listed with a dot after it, so README is looked for as README
    // followed by a dot.
    EXPECT_NE(
        listed.out.find(" " + test.name + (test.name.find('.') == std::string::npos ? "." : "")),
        std::string::npos)
        << listed.out;
}

// Lengths count stored bytes, not characters: six Japanese characters make 12 bytes, while four
// half-width katakana make 4 and fit. The second Shift_JIS byte of 表 is 5C, the code of a
// backslash, so that case also shows that the ban on backslashes looks at characters and not at
// single bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    testing::Values(
        NameCase{"fits", "HELLO.BAS", false, "HELLO   BAS", ""},
        NameCase{"fits exactly", "ABCDEFGH.XYZ", false, "ABCDEFGHXYZ", ""},
        NameCase{"keeps its case", "Hello.bas", false, "Hello   bas", ""},
        NameCase{"without an extension", "README", false, "README     ", ""},
        NameCase{
            "name too long", "ABCDEFGHI.TXT", false, "",
            "is too long: 9 + 3 bytes, where a disk holds 8 for the name and 3 for the extension"},
        NameCase{
            "extension too long", "A.TEXT", false, "",
            "is too long: 1 + 4 bytes, where a disk holds 8 for the name and 3 for the extension"},
        NameCase{"a space", "MY FILE.TXT", false, "",
                 "holds a space, which the record pads names with"},
        NameCase{"a dot in the name", "A.B.C", false, "",
                 "has a dot in its name part; only the one before the extension"},
        NameCase{"a slash", "A/B.TXT", false, "", "holds '/', which no name from the disk keeps"},
        NameCase{"a backslash", "A\\B.TXT", false, "",
                 "holds '\\', which no name from the disk keeps"},
        NameCase{"a colon", "A:B.TXT", false, "", "holds ':', which no name from the disk keeps"},
        NameCase{"a control byte", "A\tB.TXT", false, "", "holds a control character"},
        NameCase{"nothing before the dot", ".BAS", false, "", "has no name before its dot"},
        NameCase{"Japanese without -j", "表.TXT", false, "",
                 "holds characters outside ASCII; -j stores them in Shift_JIS"},
        NameCase{"Japanese with -j", "表.TXT", true, "\x95\x5C      TXT", ""},
        NameCase{"half-width katakana with -j", "ｹﾞｰﾑ.BAS", true, "\xB9\xDE\xB0\xD1    BAS", ""},
        NameCase{
            "Japanese too long with -j", "日本語の名前.TXT", true, "",
            "is too long: 12 + 3 bytes, where a disk holds 8 for the name and 3 for the extension"},
        NameCase{"a character code page 932 lacks", "ä.TXT", true, "",
                 "holds ä, which code page 932 lacks"}),
    test_support::ByWhat());

// A disk's name given with -V, as its header stores it, or refused with the reason.
struct DiskNameCase {
    const char* what;
    std::string name;
    bool shiftJis;
    // All 17 bytes are compared, so the zeros after a short name count as well. An empty string
    // means that the name is refused.
    std::string stored;  // header bytes 0 to 16, the name and its terminator (empty: refused)
    std::string reason;  // after "error: the disk name NAME "
};

void PrintTo(const DiskNameCase& test, std::ostream* os) { *os << test.what; }

class DiskNames : public TevigrabWriting, public testing::WithParamInterface<DiskNameCase> {};

TEST_P(DiskNames, AreStoredOnlyWhereTheyComeBackTheSame) {
    const DiskNameCase& test = GetParam();
    // No files follow the image here: --create accepts that and makes an empty disk.
    std::vector<std::string> arguments = {"-c", "-V", test.name, kImage};
    if (test.shiftJis) arguments.insert(arguments.begin(), "-j");
    const auto result = Run(arguments);
    if (test.stored.empty()) {
        std::string shown = test.name;
        std::replace(shown.begin(), shown.end(), '\t', '_');
        EXPECT_EQ(result.out, kBanner + "error: the disk name " + shown + " " + test.reason + "\n");
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_FALSE(fs::exists(ImageAt()));
        return;
    }
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    const Bytes image = Image();
    // The name is the first field of the disk header, so in an image of one disk it begins at byte
    // 0 of the file.
    EXPECT_EQ(std::string(image.begin(), image.begin() + 17), test.stored);
    const auto listed = Run(test.shiftJis ? std::vector<std::string>{"--disks", "-j", kImage}
                                          : std::vector<std::string>{"--disks", kImage});
    // The disk number before the name and the space after it tie the match to this column, so a
    // name cut short or run on would not be found.
    EXPECT_NE(listed.out.find("   0 " + test.name + " "), std::string::npos) << listed.out;
}

// Here a space is allowed, unlike in a file name. Each expected value is built with std::string(n,
// '\0'), as a zero inside a plain literal would end the string there: MY DATA is 7 bytes and 10
// zeros, and the katakana name with its space and digit is 8 bytes and 9 zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, DiskNames,
    testing::Values(
        DiskNameCase{"fits", "MY DATA", false, std::string("MY DATA") + std::string(10, '\0'), ""},
        DiskNameCase{"fits exactly", "ABCDEFGHIJKLMNOP", false,
                     std::string("ABCDEFGHIJKLMNOP") + '\0', ""},
        DiskNameCase{"too long", "ABCDEFGHIJKLMNOPQ", false, "",
                     "is too long: 17 bytes, where a disk header holds 16"},
        DiskNameCase{"a control byte", "A\tB", false, "", "holds a control character"},
        DiskNameCase{"Japanese without -j", "ゲーム", false, "",
                     "holds characters outside ASCII; -j stores them in Shift_JIS"},
        DiskNameCase{"Japanese with -j", "ゲーム 1", true,
                     std::string("\x83\x51\x81\x5B\x83\x80 1") + std::string(9, '\0'), ""},
        DiskNameCase{"Japanese too long with -j", "日本語のディスク名", true, "",
                     "is too long: 18 bytes, where a disk header holds 16"},
        DiskNameCase{"a character code page 932 lacks", "ä", true, "",
                     "holds ä, which code page 932 lacks"}),
    test_support::ByWhat());

// Names and patterns are given as -j lists them, although the records hold Shift_JIS. Both files
// have 5 bytes, so 10 are in use after the rename and 5 after the delete. The renamed file stays
// record 1 with its data at 0 to 5.
TEST_F(TevigrabWriting, JapaneseNamesAreRenamedAndDeletedAsListed) {
    PutFile("source", Pattern(5, 1));
    ASSERT_EQ(Run({"-j", "-c", kImage, "source::表.TXT", "source::ｹﾞｰﾑ.BAS"}).exitStatus, 0);
    const auto renamed = Run({"-j", "--rename", kImage, "表.TXT", "日本.TXT"});
    EXPECT_EQ(renamed.out,
              kBanner + "renamed 表.TXT to 日本.TXT\n2 of 317 records, 1410038 bytes free\n");
    const auto deleted = Run({"-j", "--delete", kImage, "ｹﾞｰﾑ.*"});
    EXPECT_EQ(deleted.out, kBanner + "deleted ｹﾞｰﾑ.BAS\n1 of 317 records, 1410043 bytes free\n");
    EXPECT_EQ(Run({"-l", "-j", kImage}).out,
              kBanner + "\n001 日本.TXT     00000000-00000005 (5)\n" + kComplete);
}

TEST_F(TevigrabWriting, HoldsAtMost317Files) {
    std::vector<std::string> arguments = {"-c", kImage};
    PutFile("one", Pattern(1, 1));
    // One host file of a single byte is added under 317 names, F0 to F316, so the records run out
    // long before the data area does: 1410048 - 317 = 1409731 bytes are still free.
    for (std::size_t i = 0; i < kMaxFiles; ++i) arguments.push_back("one::F" + std::to_string(i));
    const auto full = Run(arguments);
    EXPECT_EQ(full.exitStatus, 0);
    EXPECT_NE(full.out.find("\n317 of 317 records, 1409731 bytes free\n"), std::string::npos);
    // Taken after the image is full and before the refused run, so that it shows the refusal wrote
    // nothing at all.
    const Bytes before = Image();
    const auto more = Run({"-r", kImage, "one::LAST"});
    EXPECT_EQ(
        more.out,
        kBanner + "error: Can't write disk.d88: 318 files, where a volume holds at most 317\n");
    EXPECT_EQ(more.exitStatus, 2);
    EXPECT_EQ(Image(), before);
    // A new image of 318 is not made at all.
    arguments[1] = "other.d88";
    arguments.push_back("one::LAST");
    EXPECT_EQ(Run(arguments).exitStatus, 2);
    EXPECT_FALSE(fs::exists(workDir / "other.d88"));
}

// Many files, which are read several at once, are laid out in the order given, each with
// its own bytes; of those that cannot be had the first given is named, and nothing is made.
TEST_F(TevigrabWriting, ManyFilesKeepTheirOrderAndTheFirstMissingIsNamed) {
    std::vector<std::string> arguments = {"-c", kImage};
    std::vector<tevidos_writer::File> held;
    for (int i = 0; i < 200; ++i) {
        // Counting from 1000 gives each name four digits, F1000 to F1199. Size and pattern both
        // change with the number, so two files exchanged would show in the image.
        const std::string name = "F" + std::to_string(1000 + i);
        PutFile(name + ".BIN",
                Pattern(static_cast<std::size_t>(100 + i), static_cast<std::uint8_t>(i)));
        arguments.push_back(name + ".BIN");
        held.push_back({name, "BIN",
                        Pattern(static_cast<std::size_t>(100 + i), static_cast<std::uint8_t>(i))});
    }
    ASSERT_EQ(Run(arguments).exitStatus, 0);
    // A new disk has no name unless given one.
    Disk expected = tevidos_writer::VolumeDisk(held);
    // VolumeDisk names its disk, and this command line had no -V.
    expected.name.clear();
    EXPECT_EQ(Image(), d88_writer::ImageBytes({expected}));

    for (const std::size_t missing : {std::size_t{150}, std::size_t{40}, std::size_t{41}}) {
        // The first two arguments are -c and the image, so file number n is at index n + 2. Three
        // files are missing, two of them neighbours, so that the answer must be gone40 whichever
        // of the parallel reads fails first.
        arguments[2 + missing] = "gone" + std::to_string(missing);
    }
    arguments[1] = "other.d88";
    const auto refused = Run(arguments);
    EXPECT_EQ(refused.out,
              kBanner + "error: Can't open gone40: " + Reason(ENOENT, "File not found.") + "\n");
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_FALSE(fs::exists(workDir / "other.d88"));
}

// The full volume is the limit case that still succeeds, with 0 bytes free. One byte more makes
// 1410049 and is refused, with the excess counted in the message.
TEST_F(TevigrabWriting, HoldsAtMostTheDataAreasBytes) {
    PutFile("full", Pattern(kDataAreaSize, 1));
    PutFile("byte", {7});
    const auto full = Run({"-c", kImage, "full"});
    EXPECT_EQ(
        full.out,
        kBanner + "created disk.d88\nadded full. (1410048)\n1 of 317 records, 0 bytes free\n");
    const Bytes before = Image();
    const auto more = Run({"-r", kImage, "byte"});
    EXPECT_EQ(more.out, kBanner +
                            "error: Can't write disk.d88: 1410049 bytes of files, where the data "
                            "area holds 1410048 (1 too many)\n");
    EXPECT_EQ(more.exitStatus, 2);
    EXPECT_EQ(Image(), before);
    // A file larger than a record's size can say is refused by its size.
    test_support::WriteBytes(workDir / "huge", Bytes(0x1000000, 0));
    EXPECT_EQ(
        Run({"-r", kImage, "huge"}).out,
        kBanner +
            "error: huge has 16777216 bytes, where a file holds at most 16777215 (FFFFFFh)\n");
    EXPECT_EQ(Image(), before);
}

// An image a change is refused for, and why.
struct RefusedCase {
    const char* what;
    Bytes image;
    // The name added after the image serves as a file to add or, with --delete, as a file to look
    // for.
    std::vector<std::string> arguments;  // before the image; "new" is added after it
    std::string out;                     // after the banner
};

void PrintTo(const RefusedCase& test, std::ostream* os) { *os << test.what; }

class Refused : public TevigrabWriting, public testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, LeavesTheImageAsItWas) {
    const RefusedCase& test = GetParam();
    PutImage(test.image);
    // The file is there in each case, so a refusal cannot come from a missing source.
    PutFile("new", Pattern(100, 5));
    std::vector<std::string> arguments = test.arguments;
    arguments.push_back(kImage);
    arguments.push_back("new");
    const auto result = Run(arguments);
    EXPECT_EQ(result.out, kBanner + test.out);
    EXPECT_EQ(result.exitStatus, 2);
    // The comparison is with the bytes put there, whatever they are, so it holds as well for cases
    // that are no disk image.
    EXPECT_EQ(Image(), test.image);
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

Bytes ImageOf(const Disk& disk) { return d88_writer::ImageBytes({disk}); }
// BusyAreas reads kThree here at program start, so this too has to stay below it.
const Areas kBusy = BusyAreas(kThree);
const std::string kText = "hello\n";

// Some cases fix which check comes first. The zip case is 8 bytes long and still gets the zip
// message, not the one about a short header. The damaged data sector is reported for a --delete
// whose name matches no file. In the other --delete case *.BIN does match ALPHA.BIN, but the
// unmatched name refuses the whole change. The damaged sectors are the second of the system area
// and the last of the data area.
INSTANTIATE_TEST_SUITE_P(
    Images, Refused,
    testing::Values(
        RefusedCase{"damaged system sector",
                    ImageOf(WithStatus(DiskOf(kBusy), 0, 6, 0xB0)),
                    {"-r"},
                    "error: Can't write disk.d88: disk 0: sectors of its system area are missing, "
                    "short or damaged\n"},
        RefusedCase{"missing data track",
                    ImageOf(WithoutTrack(DiskOf(kBusy), 100)),
                    {"-r"},
                    "error: Can't write disk.d88: disk 0: sectors of its data area are missing, "
                    "short or damaged\n"},
        RefusedCase{"damaged data sector",
                    ImageOf(WithStatus(DiskOf(kBusy), 153, 9, 0xA0)),
                    {"--delete"},
                    "error: Can't write disk.d88: disk 0: sectors of its data area are missing, "
                    "short or damaged\n"},
        RefusedCase{"write-protected",
                    ImageOf(DiskOf(kBusy, 0x10)),
                    {"-r"},
                    "error: Can't write disk.d88: disk 0 is write-protected; --ignore-protection "
                    "writes it all the same\n"},
        RefusedCase{
            "compressed with gzip",
            gzip_writer::Gzipped(ImageOf(DiskOf(kBusy))),
            {"-r"},
            "error: Can't write disk.d88: it is compressed with gzip; unpack it first (gunzip)\n"},
        RefusedCase{"not a D88 image",
                    Bytes(kText.begin(), kText.end()),
                    {"-r"},
                    "error: Can't write disk.d88: not a D88 image: shorter than a disk header\n"},
        RefusedCase{
            "a zip archive",
            Bytes{'P', 'K', 3, 4, 0, 0, 0, 0},
            {"-r"},
            "error: Can't write disk.d88: it is a zip archive; take the image out of it first\n"},
        RefusedCase{"no TEVI-DOS volume",
                    ImageOf(d88_writer::FormattedDisk(154)),
                    {"-r"},
                    "error: Can't write disk.d88: disk 0: it holds no TEVI-DOS volume\n"},
        RefusedCase{"no such disk",
                    ImageOf(DiskOf(kBusy)),
                    {"-d", "1", "-r"},
                    "error: disk.d88 has no disk 1 (it holds 1 disk)\n"},
        RefusedCase{"no file of the name to delete",
                    ImageOf(DiskOf(kBusy)),
                    {"--delete", "-m", "*.BIN"},
                    "error: no file matches new; nothing was deleted\n"},
        RefusedCase{
            "created over an image",
            ImageOf(DiskOf(kBusy)),
            {"-c"},
            "error: Can't create disk.d88: it exists already; --append adds files to it\n"}),
    test_support::ByWhat());

// The option permits the write but does not clear the mark: the expected image still has it, so
// the second run needs the option again.
TEST_F(TevigrabWriting, WriteProtectionCanBeOverridden) {
    const Areas old = BusyAreas(kThree);
    PutImage(ImageOf(DiskOf(old, 0x10)));
    const auto result = Run({"--ignore-protection", "--delete", kImage, "BETA.TXT"});
    EXPECT_EQ(result.out, kBanner +
                              "disk 0 is write-protected; written all the same "
                              "(--ignore-protection)\n"
                              "deleted BETA.TXT\n" +
                              Records({kAlpha, kGamma}));
    EXPECT_EQ(Image(), ImageOf(DiskOf(Changed(old, {kAlpha, kGamma}), 0x10)));
    // Where nothing changes, nothing is written over the mark.
    PutFile("ALPHA.BIN", kSmaller);
    const auto kept = Run({"--ignore-protection", "-r", "-k", kImage, "ALPHA.BIN"});
    EXPECT_EQ(kept.out, kBanner + "kept ALPHA.BIN: the disk holds a file of that name (-k)\n" +
                            Records({kAlpha, kGamma}));
}

// The rewrite makes a new file and puts it in the image's place, so the permissions have to be
// carried over on purpose. The mode 640 is one that a new file would rarely get by default.
TEST_F(TevigrabWriting, TheChangedImageKeepsItsPermissions) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "POSIX permission bits";
    PutImage(ImageOf(DiskOf(kBusy)));
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(ImageAt(), mode);
    ASSERT_EQ(Run({"--delete", kImage, "BETA.TXT"}).exitStatus, 0);
    EXPECT_EQ(fs::status(ImageAt()).permissions(), mode);
}

// A rename to the very name the record holds changes nothing, and the image file is not
// put in place again.
TEST_F(TevigrabWriting, RenameToItsOwnNameLeavesTheImageAlone) {
    PutImage(ImageOf(DiskOf(kBusy)));
    const auto before = fs::last_write_time(ImageAt());
    // A rewrite with the same bytes would pass a comparison of contents. It would however bring in
    // another file, so the inode number is compared too, and with it the time of the last write.
    struct stat was {};
    ASSERT_EQ(stat(ImageAt().c_str(), &was), 0);
    const auto result = Run({"--rename", kImage, "ALPHA.BIN", "ALPHA.BIN"});
    EXPECT_EQ(result.out, kBanner + "ALPHA.BIN is named so already\n" + Records(kThree));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Image(), ImageOf(DiskOf(kBusy)));
    struct stat is {};
    ASSERT_EQ(stat(ImageAt().c_str(), &is), 0);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(fs::last_write_time(ImageAt()), before);
}

// The name asked for differs from GAMMA.DAT in case alone and still counts as taken. A file may
// take its own name in another case, as the rename of BETA.TXT to Beta.txt shows, so the check
// must leave out the record being renamed.
TEST_F(TevigrabWriting, RenameToANameTakenIsRefused) {
    PutImage(ImageOf(DiskOf(kBusy)));
    const auto result = Run({"--rename", kImage, "ALPHA.BIN", "gamma.dat"});
    EXPECT_EQ(
        result.out,
        kBanner +
            "error: Can't rename ALPHA.BIN to gamma.dat: the disk holds a file of that name\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(Image(), ImageOf(DiskOf(kBusy)));
}

// A fault or a signal at one call of the rewrite of the image: the image is the old one or
// the new one, exactly, and no temporary file stays.
struct FaultCase {
    const char* what;
    // Three words: the C library call to act at, the file it must concern, and what happens there.
    // A pattern stands for the temporary file, whose full name is not known beforehand.
    const char* race;  // TEVI_RACE
    // A failed call gives 1. A signal gives 128 plus its number, as shells report it: 130 for
    // SIGINT, number 2, and 132 for signal 4.
    int exitStatus;
    // The exchange divides the cases: a stop before it leaves the old image, and a stop at it or
    // after it leaves the new one.
    bool becomesNew;
    std::string firstLine;  // the beginning of the line after the banner
};

void PrintTo(const FaultCase& test, std::ostream* os) { *os << test.what; }

class Fault : public TevigrabWriting, public testing::WithParamInterface<FaultCase> {};

TEST_P(Fault, LeavesTheOldImageOrTheNewOneAndNoTemporary) {
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "the faults are played through the C library of the Linux build";
    }
    const FaultCase& test = GetParam();
    const Areas old = BusyAreas(kThree);
    const Bytes before = ImageOf(DiskOf(old));
    PutImage(before);
    PutFile("new.bin", kNew);
    test_support::RunOptions options;
    options.environment = RaceEnvironment(test.race);
    const auto result = Run({"-r", kImage, "new.bin"}, options);
    EXPECT_EQ(result.exitStatus, test.exitStatus) << result.out << result.err;
    // Just the beginning is compared, because the rest is the system's own text. Where firstLine
    // is empty, this checks the banner alone.
    EXPECT_EQ(result.out.substr(0, kBanner.size() + test.firstLine.size()),
              kBanner + test.firstLine);
    // The new file's record has zeros in bytes 11 and 15, where the old image had other bytes.
    const std::vector<Held> added = {kAlpha, kBeta, kGamma, {"new", "bin", kNew}};
    // Equality with one of two complete images leaves no room for a mixture of old and new.
    EXPECT_EQ(Image(), test.becomesNew ? ImageOf(DiskOf(Changed(old, added))) : before);
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

// The cases follow the rewrite: read the image, make the temporary file, write it, flush it, read
// it back, look at the image once more, exchange the two names and remove the old image. In the
// case that writes over the temporary file during the flush, no call reports an error, and the
// read back alone can notice. The crash case expects the temporary file to be gone as well, so
// cleaning up cannot be left to the normal way out.
INSTANTIATE_TEST_SUITE_P(
    Calls, Fault,
    testing::Values(
        FaultCase{"making the new file fails", "openat .TEVIGRAB-*.tmp fail", 1, false,
                  "error: Can't create disk.d88: "},
        FaultCase{"writing it fails", "write .TEVIGRAB-*.tmp fail", 1, false,
                  "error: Can't write disk.d88: "},
        FaultCase{"flushing it fails", "fsync .TEVIGRAB-*.tmp fail", 1, false,
                  "error: Can't write disk.d88: "},
        FaultCase{"reading it back fails", "pread .TEVIGRAB-*.tmp fail", 1, false,
                  "error: Can't write disk.d88: " + Reason(EIO, "")},
        FaultCase{"it is written over before it is read back",
                  "fsync .TEVIGRAB-*.tmp overwrite-name", 1, false,
                  "error: Can't write disk.d88: the new copy read back did not hold what was "
                  "written\n"},
        FaultCase{"the exchange fails", "renameat2 disk.d88 fail", 1, false,
                  "error: Can't write disk.d88: "},
        FaultCase{"interrupted while reading the image", "openat disk.d88 interrupt", 130, false,
                  ""},
        FaultCase{"interrupted at the last look", "fstatat disk.d88 interrupt", 130, false, ""},
        FaultCase{"interrupted while removing the old image", "unlinkat .TEVIGRAB-*.tmp interrupt",
                  130, true, ""},
        FaultCase{"interrupted while making it", "openat .TEVIGRAB-*.tmp interrupt", 130, false,
                  ""},
        FaultCase{"interrupted while writing", "write .TEVIGRAB-*.tmp interrupt", 130, false, ""},
        FaultCase{"interrupted while flushing", "fsync .TEVIGRAB-*.tmp interrupt", 130, false, ""},
        FaultCase{"interrupted at the exchange", "renameat2 disk.d88 interrupt", 130, true, ""},
        FaultCase{"interrupted after the exchange", "after-renameat2 disk.d88 interrupt", 130, true,
                  ""},
        FaultCase{"crashing while writing", "write .TEVIGRAB-*.tmp crash", 132, false, ""}),
    test_support::ByWhat());

// After the exchange the temporary name holds the old image, so a failed removal leaves that and
// not the new copy. The change itself has taken place: its usual lines are printed first, the
// warning follows, and the exit status is still 1.
TEST_F(TevigrabWriting, AnOldImageThatCannotBeRemovedIsNamed) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "played through the Linux C library";
    const Bytes before = ImageOf(DiskOf(kBusy));
    PutImage(before);
    PutFile("new.bin", kNew);
    test_support::RunOptions options;
    options.environment = RaceEnvironment("unlinkat .TEVIGRAB-*.tmp fail");
    const auto result = Run({"-r", kImage, "new.bin"}, options);
    EXPECT_EQ(result.exitStatus, 1);
    const std::vector<std::string> left = LeftOver();
    // This has to be an ASSERT, since the lines below use left[0].
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(result.out, kBanner + "added new.bin (10240)\n" +
                              Records({kAlpha, kBeta, kGamma, {"new", "bin", kNew}}) +
                              "warning: could not remove the old image, left as " + left[0] + ": " +
                              Reason(EIO, "") + "\n");
    // The file named in the warning must be the complete old image, so the user still has it to go
    // back to.
    EXPECT_EQ(test_support::ReadBytes(workDir / left[0]), before);
    EXPECT_EQ(Image(),
              ImageOf(DiskOf(Changed(kBusy, {kAlpha, kBeta, kGamma, {"new", "bin", kNew}}))));
}

// The other file arrives at the exchange itself, after the last look at the image, so a check made
// before that call could not notice it. The run has to find out from the exchange and leave the
// other program's file under the image's name.
TEST_F(TevigrabWriting, ReplacedByAnotherProgramTheImageIsLeftToIt) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "played through the Linux C library";
    PutImage(ImageOf(DiskOf(kBusy)));
    PutFile("new.bin", kNew);
    test_support::RunOptions options;
    options.environment = RaceEnvironment("renameat2 disk.d88 replace-name");
    const auto result = Run({"-r", kImage, "new.bin"}, options);
    const std::string racers = "the racer's file\n";
    EXPECT_EQ(Image(), Bytes(racers.begin(), racers.end()));
    EXPECT_EQ(result.out,
              kBanner + "error: Can't write disk.d88: another program changed it meanwhile\n");
}

// Here the image stays the same file and just its bytes change, so comparing which file bears the
// name would not be enough.
TEST_F(TevigrabWriting, WrittenInPlaceByAnotherProgramTheImageKeepsItsWrite) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "played through the Linux C library";
    Bytes before = ImageOf(DiskOf(kBusy));
    PutImage(before);
    PutFile("new.bin", kNew);
    test_support::RunOptions options;
    // Between the last look and the exchange: the bytes read are no longer the image's.
    options.environment = RaceEnvironment("renameat2 disk.d88 overwrite-name");
    const auto result = Run({"-r", kImage, "new.bin"}, options);
    EXPECT_EQ(result.out,
              kBanner + "error: Can't write disk.d88: another program changed it meanwhile\n");
    EXPECT_EQ(result.exitStatus, 1);
    const std::string racers = "the racer's file\n";
    // The other program writes its 17 bytes over the start of the file and leaves the rest, so the
    // expected image is the old one with those bytes changed and nothing added by the run.
    std::copy(racers.begin(), racers.end(), before.begin());
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

// Which run wins is left to chance, so the test accepts any outcome in which each run either has
// its file on the disk or says that it was refused. Four rounds give the two more chances to meet.
TEST_F(TevigrabWriting, TwoRunsAddingAtOnceLoseNoChange) {
    PutImage(ImageOf(DiskOf(kBusy)));
    PutFile("one", Pattern(2000, 1));
    PutFile("two", Pattern(3000, 2));
    std::vector<std::string> added;
    for (int round = 0; round < 4; ++round) {
        // Each round uses new names, so a file found at the end can have come from one run alone.
        const std::string first = "ONE" + std::to_string(round);
        const std::string second = "TWO" + std::to_string(round);
        test_support::ProcessResult one;
        test_support::ProcessResult two;
        // Run is called from two threads at once, so it must not change anything the fixture
        // shares. Each thread writes a result of its own, and neither is read until join has
        // returned.
        std::thread other([&] { two = Run({"-r", kImage, "two::" + second}); });
        one = Run({"-r", kImage, "one::" + first});
        other.join();
        // Both changes, or one refused for the other's: never one lost without a word.
        for (const auto& [result, name] : {std::pair{&one, first}, std::pair{&two, second}}) {
            if (result->exitStatus == 0) {
                // A success is just noted here and looked up after the last round, so a file that
                // a later round lost would be found missing too.
                added.push_back(name);
            } else {
                EXPECT_NE(result->out.find("another program changed it meanwhile"),
                          std::string::npos)
                    << result->out;
            }
        }
    }
    const auto listed = Run({"-l", kImage});
    // The files have no extension, so the list shows a dot after the name. The space before and
    // the dot and space after keep the match to the whole name.
    for (const std::string& name : added) {
        EXPECT_NE(listed.out.find(" " + name + ". "), std::string::npos) << name << listed.out;
    }
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

}  // namespace

namespace {

// A command line of a change that is wrong, and what is said of it.
struct WrongCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string error;  // after "error: "
};

void PrintTo(const WrongCase& test, std::ostream* os) { *os << test.what; }

// The unnamed namespace opened again is the same one as above, so the fixture and the using
// directive still hold.
class WrongChange : public TevigrabWriting, public testing::WithParamInterface<WrongCase> {};

TEST_P(WrongChange, IsRefusedWithTheReason) {
    const auto result = Run(GetParam().arguments);
    EXPECT_EQ(result.out, kBanner + "error: " + GetParam().error + "\n" + kUsageAfterError);
    EXPECT_EQ(result.exitStatus, 2);
    // No image was put in the folder beforehand, so the command line has to be refused before the
    // image is looked for, and nothing may be created.
    EXPECT_TRUE(Written().empty());
}

// The messages use the long name of an option whichever form was typed: -r is reported as --append
// and -c as --create. Each line has a single mistake, so the reason expected does not depend on
// the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, WrongChange,
    testing::Values(WrongCase{"append without files",
                              {"-r", "disk.d88"},
                              "--append needs the files to add after the image"},
                    WrongCase{"delete without names",
                              {"--delete", "disk.d88"},
                              "--delete needs the names of the files to delete (or -e, -m)"},
                    WrongCase{"rename without the new name",
                              {"--rename", "disk.d88", "A.BIN"},
                              "--rename needs the image, the file's name and its new name"},
                    WrongCase{"two changes",
                              {"-c", "--delete", "disk.d88", "A"},
                              "--create and --delete cannot go together: one change at a time"},
                    WrongCase{"a change with -x",
                              {"-x", "-r", "disk.d88", "a"},
                              "-x and --append cannot go together: --append writes the image"},
                    WrongCase{"a disk name without --create",
                              {"-V", "NAME", "-r", "disk.d88", "a"},
                              "-V names the disk --create makes, not with --append"},
                    WrongCase{"a pattern with --append",
                              {"-m", "*", "-r", "disk.d88", "a"},
                              "-e and -m choose files to delete, not with --append"},
                    WrongCase{"create on another disk",
                              {"-c", "-d", "1", "disk.d88"},
                              "--create makes one disk, disk 0"}),
    test_support::ByWhat());

}  // namespace
