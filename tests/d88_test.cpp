// The D88 reader on images laid out by the test image writer.
#include "d88/d88.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/d88_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tevidos_writer.h"

using d88::D88;

namespace {

using d88_writer::Bytes;
using d88_writer::Disk;
using d88_writer::Sector;
using d88_writer::Track;
using tevidos_writer::Pattern;

// A sector of the given ID whose data is a pattern that tells sectors apart.
Sector MakeSector(int c, int h, int r, std::size_t length = 1024, int n = 3) {
    // The pattern's seed is cut to one byte: C 1 H 1 R 3 gives 63, but C 7 H 0 R 1 gives 281, kept
    // as 25, the same as C 0 H 1 R 5. Check for such a clash before relying on two sectors to
    // differ. The data length is independent of n, so a sector may hold 256 bytes under an ID that
    // says n 3.
    return {static_cast<std::uint8_t>(c),
            static_cast<std::uint8_t>(h),
            static_cast<std::uint8_t>(r),
            static_cast<std::uint8_t>(n),
            Pattern(length, static_cast<std::uint8_t>(c * 40 + h * 20 + r)),
            std::nullopt};
}

// A disk whose tracks 0 to 2 hold sectors 1 to 9, each with its own pattern.
Disk ThreeTrackDisk() {
    Disk three;
    for (int track = 0; track < 3; ++track) {
        // Two heads share a cylinder, so tracks 0, 1 and 2 carry the IDs C 0 H 0, C 0 H 1 and C 1
        // H 0.
        for (int r = 1; r <= 9; ++r)
            three.tracks[track].push_back(MakeSector(track / 2, track % 2, r));
    }
    return three;
}

// Gives each test a newly constructed reader. OpenImage leaves the choice of disk to the test,
// while OpenDisk also selects disk 0. A failed ASSERT inside either helper returns from that
// helper only, and the test body goes on.
class D88Test : public testing::Test {
  protected:
    // Hands a copy of the image's bytes to the reader, as an image unpacked from an archive
    // is handed over.
    void OpenImage(const Bytes& image) {
        d88::MemoryImage held;
        ASSERT_TRUE(held.Append(image.data(), image.size()));
        ASSERT_TRUE(disk.Open(std::move(held), {}));
    }

    void OpenDisk(const Disk& one) {
        OpenImage(d88_writer::ImageBytes({one}));
        ASSERT_TRUE(disk.SelectDisk(0));
    }

    D88 disk;
};

// The step of a run of reads: the next sector number, and after the last of the range the
// first of the next track, on the other head or head 0 of the next cylinder.
TEST_F(D88Test, NextSectorStepsWithTheSectorRange) {
    // The places are written in the order track, C, H, R. The track is the index into the image's
    // track table, while C and H belong to the sector's ID.
    struct Step {
        int first;
        int last;
        D88::SectorPlace from;
        D88::SectorPlace to;
    };
    // With sectors 1 to 9, R 9 on head 0 is followed by R 1 on head 1 of the same cylinder, and R
    // 9 on head 1 by R 1 on head 0 of the next. With a range that starts at 0, the step onto a new
    // track goes to R 0.
    for (const Step& step : std::vector<Step>{{1, 9, {0, 0, 0, 5}, {0, 0, 0, 6}},
                                              {1, 9, {0, 0, 0, 9}, {1, 0, 1, 1}},
                                              {1, 9, {1, 0, 1, 9}, {2, 1, 0, 1}},
                                              {1, 16, {0, 0, 0, 9}, {0, 0, 0, 10}},
                                              {0, 4, {7, 3, 1, 4}, {8, 4, 0, 0}},
                                              // The track steps as given, whatever C and H say.
                                              {1, 9, {10, 0, 0, 9}, {11, 0, 1, 1}}}) {
        disk.SetSectorRange(step.first, step.last);
        const D88::SectorPlace next = disk.NextSector(step.from);
        // Compared as vectors so that a failure prints all four numbers of both places.
        EXPECT_EQ(std::vector<int>({next.track, next.c, next.h, next.r}),
                  std::vector<int>({step.to.track, step.to.c, step.to.h, step.to.r}))
            << "after " << step.from.track << "/" << step.from.c << "/" << step.from.h << "/"
            << step.from.r << " with sectors " << step.first << " to " << step.last;
    }
}

TEST_F(D88Test, ConstructionLeavesNoFileAndNoDiskSelected) {
    EXPECT_FALSE(disk.IsOpen());
    EXPECT_EQ(disk.DiskCount(), 0);
    EXPECT_EQ(disk.DiskBase(), -1);
    EXPECT_EQ(disk.MediaType(), -1);
    // Without SetSectorRange the range is 1 to 16. Tests that run across tracks of nine sectors
    // therefore set 1 to 9 first; otherwise the step after R 9 would be R 10 and not the next
    // track.
    EXPECT_EQ(disk.FirstSector(), 1);
    EXPECT_EQ(disk.LastSector(), 16);
    EXPECT_FALSE(disk.SelectDisk(0));
}

TEST_F(D88Test, OpenOfAMissingFileFailsAndLeavesNoFile) {
    const test_support::TempDir dir;
    EXPECT_FALSE(disk.Open((dir / "absent.d88").c_str()));
    EXPECT_FALSE(disk.IsOpen());
    // ENOENT is 2, the same number as ERROR_FILE_NOT_FOUND on Windows, so a code from either
    // system compares equal.
    EXPECT_EQ(disk.OpenError().error.code, static_cast<unsigned long>(ENOENT));
}

// A file is read through a window far smaller than a disk: every sector of every track, read
// in an order that jumps back and forth, comes out as from the same bytes held in memory,
// copied or read where they lie.
TEST_F(D88Test, FileReadsAsTheSameBytesInMemory) {
    Disk full;
    for (int track = 0; track < 80; ++track) {
        for (int r = 1; r <= 9; ++r)
            full.tracks[track].push_back(MakeSector(track / 2, track % 2, r));
    }
    const Bytes image = d88_writer::ImageBytes({full, ThreeTrackDisk()});
    const test_support::TempDir dir;
    test_support::WriteBytes(dir / "image.d88", image);
    // The file reader is new in each round, but the fixture's disk is opened again over the image
    // of the first round. The in-place round reads out of image itself, which therefore has to
    // outlive the loop.
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "copied");
        D88 fromFile;
        ASSERT_TRUE(fromFile.Open((dir / "image.d88").c_str()));
        if (inPlace) {
            disk.OpenInPlace(image);
        } else {
            OpenImage(image);
        }
        ASSERT_EQ(fromFile.DiskCount(), disk.DiskCount());
        EXPECT_EQ(fromFile.ImageLength(), static_cast<std::int64_t>(image.size()));
        EXPECT_EQ(disk.ImageLength(), static_cast<std::int64_t>(image.size()));
        // Only an image opened by path has a known identity; bytes held in memory have none.
        EXPECT_TRUE(fromFile.ImageIdentity().known);
        EXPECT_FALSE(disk.ImageIdentity().known);
        // The second disk comes first, so the next selection has to go backwards in the file. That
        // disk holds only tracks 0 to 2, so most of the tracks asked for below are missing there,
        // and both readers must agree on the misses too.
        for (const int index : {1, 0}) {
            ASSERT_TRUE(fromFile.SelectDisk(index));
            ASSERT_TRUE(disk.SelectDisk(index));
            for (const int track : {79, 0, 40, 41, 3, 78}) {
                for (const int r : {9, 1, 5}) {
                    // Both buffers start with the same filler, so bytes a read leaves alone must
                    // match as well.
                    Bytes expected(1024, 0xEE);
                    Bytes got(1024, 0xEE);
                    const int c = track / 2;
                    const int h = track % 2;
                    EXPECT_EQ(fromFile.ReadSector(track, c, h, r, 3, got.data(), 1024),
                              disk.ReadSector(track, c, h, r, 3, expected.data(), 1024));
                    EXPECT_EQ(got, expected) << index << " " << track << " " << r;
                }
            }
            Bytes whole(9 * 1024 * 60);
            Bytes expected(whole.size());
            EXPECT_EQ(
                fromFile.ReadSectors(10, 5, 0, 1, 3, whole.data(), static_cast<int>(whole.size())),
                disk.ReadSectors(10, 5, 0, 1, 3, expected.data(), static_cast<int>(whole.size())));
            EXPECT_EQ(whole, expected);
        }
        Bytes all(image.size());
        EXPECT_EQ(fromFile.ReadImage(0, all.data(), all.size()), image.size());
        EXPECT_EQ(all, image);
        // One byte more than the image holds: the read must return the image's length, not the
        // length asked for. The spare byte is dropped before the comparison.
        Bytes held(image.size() + 1);
        EXPECT_EQ(disk.ReadImage(0, held.data(), held.size()), image.size());
        held.pop_back();
        EXPECT_EQ(held, image);
    }
}

TEST_F(D88Test, FileShorterThanOneHeaderHasNoDisks) {
    // A disk header takes 688 bytes, so this is one byte short of the smallest possible disk.
    // Opening still succeeds; it is the count of disks that stays 0.
    OpenImage(Bytes(687, 0));
    EXPECT_EQ(disk.DiskCount(), 0);
    EXPECT_FALSE(disk.SelectDisk(0));
    std::uint8_t buffer[1024];
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3, buffer, 1024), 0);
    EXPECT_EQ(disk.ReadSectors(0, 0, 0, 1, 3, buffer, 1024), 0);
}

TEST_F(D88Test, OpenIndexesDisksBackToBackAndSelectDiskLoadsEach) {
    Disk first;
    first.name = "FIRST";
    first.mediaType = 0x00;
    first.tracks[0] = {MakeSector(0, 0, 1)};
    Disk second;
    second.name = "SIXTEEN-LETTERS!";  // exactly 16: no NUL in the header field
    second.mediaType = 0x20;
    second.writeProtect = 0x10;
    second.tracks[5] = {MakeSector(2, 1, 7, 256)};
    const Bytes firstBytes = d88_writer::DiskBytes(first);
    OpenImage(d88_writer::ImageBytes({first, second}));

    EXPECT_EQ(disk.DiskCount(), 2);
    EXPECT_EQ(disk.DiskOffset(0), 0);
    // The second disk begins at the byte where the first one ends.
    EXPECT_EQ(disk.DiskOffset(1), static_cast<std::int64_t>(firstBytes.size()));

    ASSERT_TRUE(disk.SelectDisk(1));
    EXPECT_STREQ(disk.DiskName(), "SIXTEEN-LETTERS!");
    EXPECT_EQ(disk.MediaType(), 0x20);
    EXPECT_EQ(disk.WriteProtect(), 0x10);
    EXPECT_EQ(disk.DiskBase(), static_cast<std::int64_t>(firstBytes.size()));
    std::uint8_t buffer[256];
    // The sector is found by its ID, with n 3, although it holds 256 bytes where n 3 normally
    // means 1024.
    ASSERT_EQ(disk.ReadSector(5, 2, 1, 7, 3, buffer, 256), 256);
    EXPECT_EQ(Bytes(buffer, buffer + 256), MakeSector(2, 1, 7, 256).data);
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3, buffer, 256), 0);  // that sector is on disk 0

    ASSERT_TRUE(disk.SelectDisk(0));
    // Going back to a shorter name shows that no letters of the 16-letter one are left behind.
    EXPECT_STREQ(disk.DiskName(), "FIRST");
    EXPECT_EQ(disk.WriteProtect(), 0);
    EXPECT_EQ(disk.DiskSize(), static_cast<int>(firstBytes.size()));
    // The sector holds 1024 bytes; the count returned is limited by the 256 asked for.
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3, buffer, 256), 256);
}

TEST_F(D88Test, SelectDiskPastTheLastDiskFailsAndDeselects) {
    Disk one;
    one.name = "ONE";
    one.writeProtect = 0xFF;
    one.tracks[0] = {MakeSector(0, 0, 1)};
    OpenDisk(one);
    // A disk is selected at this point, so the failure has something to clear. The checks below
    // expect the values of a reader without a selection, and even the sector that could be read
    // before is gone.
    EXPECT_FALSE(disk.SelectDisk(1));
    EXPECT_FALSE(disk.SelectDisk(-1));
    EXPECT_EQ(disk.DiskBase(), -1);
    EXPECT_EQ(disk.DiskSize(), 0);
    EXPECT_EQ(disk.MediaType(), -1);
    EXPECT_EQ(disk.WriteProtect(), 0);
    EXPECT_STREQ(disk.DiskName(), "");
    std::uint8_t buffer[1024];
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3, buffer, 1024), 0);
}

TEST_F(D88Test, OpenRepeatsTheOffsetOfADiskOfSizeZeroUpToTheLastEntry) {
    Disk first;
    first.tracks[0] = {MakeSector(0, 0, 1)};
    Disk empty;
    empty.sizeOverride = 0;
    const Bytes firstBytes = d88_writer::DiskBytes(first);
    OpenImage(d88_writer::ImageBytes({first, empty}));
    // The next disk is looked for at the current offset plus the stored size. A size of 0 never
    // moves on, so only the limit on entries ends the walk: entry 1 is the empty disk itself and
    // each later one repeats its offset.
    EXPECT_EQ(disk.DiskCount(), D88::kMaxDisks);
    EXPECT_EQ(disk.DiskOffset(0), 0);
    for (int index = 1; index < D88::kMaxDisks; ++index) {
        EXPECT_EQ(disk.DiskOffset(index), static_cast<std::int64_t>(firstBytes.size())) << index;
    }
}

TEST_F(D88Test, OpenWithNoPathCloses) {
    Disk one;
    one.tracks[0] = {MakeSector(0, 0, 1)};
    OpenDisk(one);
    // A null path counts as a request to close, so the result is true although no image is open
    // afterwards.
    EXPECT_TRUE(disk.Open(nullptr));
    EXPECT_FALSE(disk.IsOpen());
    EXPECT_EQ(disk.DiskCount(), 0);
    EXPECT_EQ(disk.MediaType(), -1);
    std::uint8_t buffer[1024];
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3, buffer, 1024), 0);
}

// Tracks that cannot be read, each on a disk whose track 3 holds one good sector.
struct UnreadableTrackCase {
    const char* what;
    int track;
    // What the header stores for the track; without a value the writer's own entry stays.
    // 0xFFFFFFFF is not stored as such: the test turns it into one more than the disk's size,
    // which is known only once the disk has been laid out.
    std::optional<std::uint32_t> storedOffset;
};

void PrintTo(const UnreadableTrackCase& testCase, std::ostream* os) { *os << testCase.what; }

// Uses WithParamInterface because D88Test already derives from testing::Test; TestWithParam would
// bring in that base a second time.
class UnreadableTrack : public D88Test, public testing::WithParamInterface<UnreadableTrackCase> {};

TEST_P(UnreadableTrack, ReadsNothing) {
    Disk one;
    one.tracks[3] = {MakeSector(1, 1, 1)};
    const std::uint32_t realSize = static_cast<std::uint32_t>(d88_writer::DiskBytes(one).size());
    if (GetParam().storedOffset) {
        one.trackOffsetOverrides[GetParam().track] =
            *GetParam().storedOffset == 0xFFFFFFFF ? realSize + 1 : *GetParam().storedOffset;
    }
    OpenDisk(one);
    std::uint8_t buffer[1024] = {};
    EXPECT_EQ(disk.ReadSector(GetParam().track, 1, 1, 1, 3, buffer, 1024), 0);
    EXPECT_EQ(disk.ReadSectors(GetParam().track, 1, 1, 1, 3, buffer, 1024), 0);
    EXPECT_EQ(buffer[1], 0);
}

// The header's table has 164 entries, so 163 is the last valid index and 164 the first past it.
// Track 4 is a valid index that simply has no sectors.
INSTANTIATE_TEST_SUITE_P(
    Tracks, UnreadableTrack,
    testing::Values(UnreadableTrackCase{"absent", 4, std::nullopt},
                    UnreadableTrackCase{"offset zero", 3, 0u},
                    UnreadableTrackCase{"offset past the disk size", 3, 0xFFFFFFFFu},
                    UnreadableTrackCase{"negative index", -1, std::nullopt},
                    UnreadableTrackCase{"index past the table", 164, std::nullopt}),
    test_support::ByWhat());

TEST_F(D88Test, SectorLongerThanAskedDeliversOnlyWhatWasAsked) {
    Disk one;
    one.tracks[0] = {MakeSector(0, 0, 1, 1024)};
    OpenDisk(one);
    std::uint8_t buffer[200];
    // The filler shows where the read stopped: byte 99 is the last one it may write, and byte 100
    // must still be 0xEE.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3, buffer, 100), 100);
    const Bytes stored = MakeSector(0, 0, 1).data;
    EXPECT_EQ(Bytes(buffer, buffer + 100), Bytes(stored.begin(), stored.begin() + 100));
    EXPECT_EQ(buffer[100], 0xEE);
}

TEST_F(D88Test, SectorAfterTheCountedSectorsIsNeverFound) {
    Disk one;
    one.tracks[0] = {MakeSector(0, 0, 1), MakeSector(0, 0, 2), MakeSector(0, 0, 3)};
    // Each header claims two sectors while three are laid out. The third is in the image with a
    // matching ID, yet the search must end before it.
    for (Sector& sector : one.tracks[0]) sector.sectorCount = 2;
    OpenDisk(one);
    std::uint8_t buffer[1024];
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 2, 3, buffer, 1024), 1024);
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 3, 3, buffer, 1024), 0);
}

TEST_F(D88Test, FirstOfTwoSectorsWithOneIdIsRead) {
    Disk one;
    // The two sectors with R 1 differ in length, 100 and 200, so the returned count alone tells
    // which was read. The second also gets another pattern, since MakeSector gives equal IDs equal
    // seeds.
    one.tracks[0] = {MakeSector(0, 0, 1, 100), MakeSector(0, 0, 2), MakeSector(0, 0, 1, 200)};
    one.tracks[0][2].data = Pattern(200, 99);
    OpenDisk(one);
    std::uint8_t buffer[1024];
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3, buffer, 1024), 100);
    EXPECT_EQ(Bytes(buffer, buffer + 100), MakeSector(0, 0, 1, 100).data);
}

TEST_F(D88Test, ReadsStayRightAcrossTracksAndDisks) {
    Disk first = ThreeTrackDisk();
    Disk second;
    // The second disk's only ID occurs nowhere on the first, so a sector found through the wrong
    // disk's track shows at once.
    second.tracks[0] = {MakeSector(7, 7, 7)};
    OpenImage(d88_writer::ImageBytes({first, second}));
    ASSERT_TRUE(disk.SelectDisk(0));
    Bytes buffer(1024);
    // The order returns to tracks 0 and 1 after leaving them, so anything remembered about the
    // last track must be replaced on each change.
    for (const int track : {1, 0, 1, 2, 0}) {
        ASSERT_EQ(disk.ReadSector(track, track / 2, track % 2, 4, 3, buffer.data(), 1024), 1024);
        EXPECT_EQ(buffer, MakeSector(track / 2, track % 2, 4).data) << track;
    }
    ASSERT_TRUE(disk.SelectDisk(1));
    // The last read on the first disk was also on track 0. If what was known of that track
    // outlived SelectDisk, R 4 would still be found here.
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 4, 3, buffer.data(), 1024), 0);  // disk 1's track 0
    ASSERT_EQ(disk.ReadSector(0, 7, 7, 7, 3, buffer.data(), 1024), 1024);
    EXPECT_EQ(buffer, MakeSector(7, 7, 7).data);
}

// An offset of 2^31 or more reads as negative: it must not reach back into the disk before.
TEST_F(D88Test, TrackOffsetOfTwoToThe31OrMoreIsAnAbsentTrack) {
    const Disk first = ThreeTrackDisk();
    const auto firstSize = static_cast<std::uint32_t>(d88_writer::DiskBytes(first).size());
    Disk second;
    // From the second disk's header back to the first disk's track 0.
    second.trackOffsetOverrides[0] = static_cast<std::uint32_t>(688u - firstSize);
    // The smallest offset that turns negative in 32 signed bits.
    second.trackOffsetOverrides[1] = 0x80000000u;
    OpenImage(d88_writer::ImageBytes({first, second}));
    ASSERT_TRUE(disk.SelectDisk(1));
    Bytes buffer(1024);
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 4, 3, buffer.data(), 1024), 0);
    EXPECT_EQ(disk.ReadSector(1, 0, 1, 4, 3, buffer.data(), 1024), 0);
    EXPECT_EQ(disk.LastSectorStatus(), -1);
}

// A track of empty sectors whose counts never end it, with a last sector at position
// target: only the first 65,536 headers of a track are ever looked at.
class SectorHeaderLimit : public D88Test, public testing::WithParamInterface<int> {};

TEST_P(SectorHeaderLimit, BoundsTheSearch) {
    Disk many;
    Track& track = many.tracks[0];
    // The filler sectors have R 0 and no data, so they never match the R 1 searched for. The
    // target is appended after them and so sits at the index given by the parameter.
    track.resize(static_cast<std::size_t>(GetParam()), Sector{0, 0, 0, 3, {}, std::uint16_t{1}});
    track[0].sectorCount = 2;
    track.push_back(MakeSector(0, 0, 1, 16));
    track.back().sectorCount = 1;
    OpenDisk(many);
    std::uint8_t buffer[16];
    // Index 65,535 is the 65,536th header and is still examined; index 65,536 is one too far.
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3, buffer, 16),
              GetParam() < D88::kMaxSectorHeaders ? 16 : 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, SectorHeaderLimit,
                         testing::Values(D88::kMaxSectorHeaders - 1, D88::kMaxSectorHeaders));

TEST_F(D88Test, SectorCountOfZeroEndsTheSearch) {
    Disk one;
    one.tracks[0] = {MakeSector(0, 0, 1), MakeSector(0, 0, 2)};
    one.tracks[0][0].sectorCount = 0;
    OpenDisk(one);
    std::uint8_t buffer[1024];
    // A count of 0 excludes even the header that carries it, although its ID matches.
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3, buffer, 1024), 0);
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 2, 3, buffer, 1024), 0);
}

TEST_F(D88Test, IdArgumentsOutsideOneByteNeverMatch) {
    Disk one;
    one.tracks[0] = {MakeSector(0, 0, 1)};
    OpenDisk(one);
    std::uint8_t buffer[1024];
    // Cut to one byte, 256 would become 0, 257 would become 1 and 3 + 256 would become 3, each
    // matching the sector on the disk. The arguments must be compared at full width.
    EXPECT_EQ(disk.ReadSector(0, 256, 0, 1, 3, buffer, 1024), 0);
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 257, 3, buffer, 1024), 0);
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 1, 3 + 256, buffer, 1024), 0);
    EXPECT_EQ(disk.ReadSectors(0, 0, 0, 1, 1000, buffer, 1024), 0);
}

TEST_F(D88Test, RunStepsThroughSectorsThenHeadsThenCylinders) {
    OpenDisk(ThreeTrackDisk());
    disk.SetSectorRange(1, 9);
    // From track 0 sector 5: R5-9 of C0 H0, R1-9 of C0 H1, R1-9 of C1 H0, half of C1 H0 R9.
    const int length = (5 + 9 + 8) * 1024 + 512;
    Bytes buffer(static_cast<std::size_t>(length));
    ASSERT_EQ(disk.ReadSectors(0, 0, 0, 5, 3, buffer.data(), length), length);

    Bytes expected;
    for (int track = 0; track < 3; ++track) {
        for (int r = track == 0 ? 5 : 1; r <= 9; ++r) {
            const Bytes data = MakeSector(track / 2, track % 2, r).data;
            expected.insert(expected.end(), data.begin(), data.end());
        }
    }
    // The loop gathers 23 whole sectors, 23,552 bytes. The run asked for 23,040, so the last
    // sector is cut in half.
    expected.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(buffer, expected);
}

TEST_F(D88Test, RunStopsAtAMissingSectorAndCountsWhatCameBefore) {
    Disk gap = ThreeTrackDisk();
    gap.tracks[1].erase(gap.tracks[1].begin() + 2);  // track 1 sector 3
    OpenDisk(gap);
    disk.SetSectorRange(1, 9);
    Bytes buffer(20 * 1024, 0xEE);
    // R 8 and 9 of track 0 and R 1 and 2 of track 1 are delivered, 4,096 bytes. R 4 and the
    // sectors after it exist, but a run does not skip over the gap.
    EXPECT_EQ(disk.ReadSectors(0, 0, 0, 8, 3, buffer.data(), 20 * 1024), 4 * 1024);
    EXPECT_EQ(buffer[4 * 1024], 0xEE);
}

TEST_F(D88Test, RunFromAMissingSectorReadsNothing) {
    OpenDisk(ThreeTrackDisk());
    disk.SetSectorRange(1, 9);
    Bytes buffer(2048, 0xEE);
    EXPECT_EQ(disk.ReadSectors(0, 0, 0, 10, 3, buffer.data(), 2048), 0);
    // The first sector exists here; the length of 0 is what ends the run.
    EXPECT_EQ(disk.ReadSectors(0, 0, 0, 1, 3, buffer.data(), 0), 0);
    EXPECT_EQ(buffer, Bytes(2048, 0xEE));
}

TEST_F(D88Test, TruncatedImageDeliversOnlyTheBytesItHolds) {
    Disk one;
    one.tracks[0] = {MakeSector(0, 0, 1), MakeSector(0, 0, 2)};
    Bytes image = d88_writer::ImageBytes({one});
    image.resize(image.size() - 1000);  // sector 2 keeps its first 24 data bytes
    OpenImage(image);
    ASSERT_TRUE(disk.SelectDisk(0));
    disk.SetSectorRange(1, 9);
    std::uint8_t buffer[1024];
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 2, 3, buffer, 1024), 24);
    Bytes run(2048);
    // A run counts only sectors delivered in full: the 24 bytes that ReadSector reports for sector
    // 2 are left out of the total.
    EXPECT_EQ(disk.ReadSectors(0, 0, 0, 1, 3, run.data(), 2048), 1024);
}

// The sector with ID (c, h, r), given status and deleted data mark.
Sector MarkedSector(int c, int h, int r, std::uint8_t status, std::uint8_t deletedMark = 0) {
    Sector sector = MakeSector(c, h, r);
    sector.status = status;
    sector.deletedMark = deletedMark;
    return sector;
}

TEST_F(D88Test, ReadLeavesTheStatusOfTheSectorItFound) {
    Disk marked;
    // Sector 3 has the deleted mark but status 0x00, and 0x00 is expected below: the status
    // reported comes from the status byte, not from the mark.
    marked.tracks[0] = {MarkedSector(0, 0, 1, 0x00), MarkedSector(0, 0, 2, 0x10, 0x10),
                        MarkedSector(0, 0, 3, 0x00, 0x10), MarkedSector(0, 0, 4, 0xB0),
                        MarkedSector(0, 0, 5, 0xA0)};
    // Sector 5 is shortened to 100 bytes, so it is found and has a status but cannot fill a whole
    // sector.
    marked.tracks[0][4].data.resize(100);
    marked.tracks[1] = {MarkedSector(0, 1, 1, 0xE0)};
    OpenDisk(marked);
    disk.SetSectorRange(1, 9);
    Bytes buffer(5 * 1024);

    // The status changes neither what is read nor how much.
    const std::pair<int, int> expected[] = {{1, 0x00}, {2, 0x10}, {3, 0x00}, {4, 0xB0}};
    for (const auto& [r, status] : expected) {
        ASSERT_EQ(disk.ReadSector(0, 0, 0, r, 3, buffer.data(), 1024), 1024) << r;
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 1024), MakeSector(0, 0, r).data) << r;
        EXPECT_EQ(disk.LastSectorStatus(), status) << r;
    }
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 5, 3, buffer.data(), 1024), 100);
    EXPECT_EQ(disk.LastSectorStatus(), 0xA0);
    EXPECT_EQ(disk.ReadSector(1, 0, 1, 1, 3, buffer.data(), 1024), 1024);
    EXPECT_EQ(disk.LastSectorStatus(), 0xE0);
    EXPECT_EQ(disk.ReadSector(0, 0, 0, 4, 3, buffer.data(), 1024), 1024);  // back to track 0
    EXPECT_EQ(disk.LastSectorStatus(), 0xB0);

    EXPECT_EQ(disk.ReadSector(0, 0, 0, 6, 3, buffer.data(), 1024), 0);
    EXPECT_EQ(disk.LastSectorStatus(), -1);
    // A successful read puts 0xE0 back, so that the miss on the next line has a status to clear.
    EXPECT_EQ(disk.ReadSector(1, 0, 1, 1, 3, buffer.data(), 1024), 1024);
    EXPECT_EQ(disk.ReadSector(2, 1, 0, 1, 3, buffer.data(), 1024), 0);  // no track 2
    EXPECT_EQ(disk.LastSectorStatus(), -1);

    // A run leaves the status of the sector it stopped at.
    EXPECT_EQ(disk.ReadSectors(0, 0, 0, 1, 3, buffer.data(), 5 * 1024), 4 * 1024);
    EXPECT_EQ(disk.LastSectorStatus(), 0xA0);
}

TEST(D88Status, DamagedIsEveryStatusButNormalAndDeletedData) {
    EXPECT_FALSE(D88::IsDamaged(0x00));
    EXPECT_FALSE(D88::IsDamaged(0x10));
    // Besides the known error codes, values such as 0x01, 0x20 and 0xFF must count as damaged: an
    // unfamiliar status is not taken for a good one.
    for (const int status : {0xA0, 0xB0, 0xE0, 0xF0, 0x01, 0x20, 0xFF}) {
        EXPECT_TRUE(D88::IsDamaged(static_cast<std::uint8_t>(status))) << status;
    }
}

}  // namespace
