// Fuzzes the D88 reader: any image bytes, then every disk index that matters, and single
// reads and runs over every track and past both ends of the track table.
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "d88/d88.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz_support::Require;

// Sector ranges for the steps of a run: the one TEVIGRAB sets, and every sector number.
constexpr int kRanges[][2] = {{1, 9}, {0, 255}};

// Track indexes outside 0 to 163.
constexpr int kTracksOutside[] = {-1, d88::D88::kTrackCount, INT_MAX, INT_MIN};

// A heap buffer of exactly length bytes, so that a write past it is an overflow. Kept
// from input to input: allocating afresh for every read would be most of the run time.
std::uint8_t* ExactBuffer(int length) {
    static std::map<int, std::unique_ptr<std::uint8_t[]>> buffers;
    std::unique_ptr<std::uint8_t[]>& buffer = buffers[length];
    if (!buffer) buffer.reset(new std::uint8_t[static_cast<std::size_t>(length)]);
    return buffer.get();
}

int ReadOne(d88::D88& disk, int track, int r, int n, int length) {
    const int got = disk.ReadSector(track, track / 2, track % 2, r, n, ExactBuffer(length), length);
    Require(got >= 0 && got <= length, "ReadSector delivers 0 to length bytes");
    const int status = disk.LastSectorStatus();
    Require(status >= -1 && status <= 0xFF, "a status is a header byte, or -1 for no sector");
    Require(got == 0 || status >= 0, "a read that delivered bytes found its sector");
    return got;
}

int ReadRun(d88::D88& disk, int track, int r, int n, int length) {
    const int got =
        disk.ReadSectors(track, track / 2, track % 2, r, n, ExactBuffer(length), length);
    Require(got >= 0 && got <= length, "ReadSectors delivers 0 to length bytes");
    Require(got == length || got % (128 << n) == 0, "ReadSectors counts whole steps only");
    return got;
}

// Every kind of read at the start of track; returns the bytes delivered in all.
long ReadTrack(d88::D88& disk, int track, int first) {
    long got = ReadOne(disk, track, first, 3, 1024) + ReadOne(disk, track, first, 3, 100);
    got += ReadOne(disk, track, first + 1, 0, 0);
    got += ReadRun(disk, track, first, 3, 5 * 1024 + 7);
    got += ReadRun(disk, track, first, 0, 300);
    return got;
}

long ReadEveryTrack(d88::D88& disk, int first) {
    long got = 0;
    for (int track = 0; track < d88::D88::kTrackCount; ++track)
        got += ReadTrack(disk, track, first);
    for (int track : kTracksOutside) {
        Require(ReadOne(disk, track, first, 3, 1024) == 0, "no track outside the table is read");
        Require(ReadRun(disk, track, first, 3, 2048) == 0, "no run starts outside the table");
    }
    return got;
}

void SelectAndRead(d88::D88& disk, int index) {
    const bool selected = disk.SelectDisk(index);
    // Open counted only disks whose header it could read whole.
    Require(selected == (index >= 0 && index < disk.DiskCount()),
            "SelectDisk takes every indexed disk");
    if (!selected) {
        Require(disk.DiskBase() == -1 && disk.DiskSize() == 0 && disk.MediaType() == -1 &&
                    disk.DiskName()[0] == '\0',
                "a failed SelectDisk leaves no disk selected");
        Require(ReadEveryTrack(disk, 1) == 0, "nothing is read with no disk selected");
        return;
    }
    Require(disk.DiskBase() == disk.DiskOffset(index),
            "the selected disk lies where Open found it");
    Require(std::strlen(disk.DiskName()) <= d88::D88::kDiskNameLength,
            "disk names end within 16 bytes");
    for (const auto& range : kRanges) {
        disk.SetSectorRange(range[0], range[1]);
        ReadEveryTrack(disk, range[0]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    d88::D88 disk;
    disk.Open(fuzz_support::InMemory(data, size), {});
    const int count = disk.DiskCount();
    Require(count >= 0 && count <= d88::D88::kMaxDisks, "at most 64 disks are indexed");
    for (int index : {0, 1, count - 1, count, -1, d88::D88::kMaxDisks}) SelectAndRead(disk, index);

    Require(disk.Open(nullptr), "closing succeeds");
    Require(!disk.SelectDisk(0), "no disk is selected once closed");
    return 0;
}
