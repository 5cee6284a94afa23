// make_seeds: writes the fuzzers' seeds into a folder: images laid out by the test image
// writer into DIR/images, small enough (a few tracks) that every run is quick; some of them
// compressed with gzip into DIR/gzip; the same after a byte of options and bytes for what
// stands at the first names into DIR/outputs; KZ2 archive directories into
// DIR/directories; and SystemAreas for the image editor into DIR/systems.
// Usage: make_seeds DIR
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/d88_writer.h"
#include "tests/support/gzip_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tevidos_writer.h"

namespace {

using d88_writer::Bytes;
using d88_writer::Disk;
using tevidos_writer::EndMarker;
using tevidos_writer::File;
using tevidos_writer::Pattern;
using tevidos_writer::Record;

// The disk without its tracks from trackCount on.
Disk FirstTracks(Disk disk, int trackCount) {
    disk.tracks.erase(disk.tracks.lower_bound(trackCount), disk.tracks.end());
    return disk;
}

// A TEVI-DOS volume on tracks 0 to 3: the SystemArea and 27,648 bytes of DataArea.
Disk SmallVolume(const std::vector<File>& files) {
    return FirstTracks(tevidos_writer::VolumeDisk(files), 4);
}

Disk SmallVolume(const std::vector<Bytes>& records, const Bytes& data) {
    return FirstTracks(tevidos_writer::VolumeDisk(tevidos_writer::SystemArea(records), data), 4);
}

const std::vector<File> kFiles = {
    {"DATA", "BIN", Pattern(256, 1)},
    {"MY FILE", "TXT", Pattern(1500, 2)},
    {"README", "", Pattern(3, 3)},
    {"PROG", "bin", Pattern(20000, 4)},
    {"EMPTY", "BIN", {}},
};

// Missing and short sectors in both areas, a sector count of 0, a track past the disk.
Disk DamagedVolume() {
    std::vector<Bytes> records(100, Record("F", "", 300));
    records.push_back(tevidos_writer::EndMarker());
    Disk disk = SmallVolume(records, Pattern(27648, 7));
    disk.tracks[0].erase(disk.tracks[0].begin() + 6);  // sector 7: SystemArea bytes 2048-3071
    disk.tracks[1].erase(disk.tracks[1].begin() + 1);
    d88_writer::SectorOf(disk, 2, 3).data.resize(1000);
    d88_writer::SectorOf(disk, 2, 8).sectorCount = 0;
    disk.trackOffsetOverrides[3] = 0x7FFFFFF0;
    return disk;
}

// Sectors of both areas with every kind of status: damaged (one of them also short, one
// holding the signature), read with a deleted data mark, and normal.
Disk MarkedVolume() {
    Disk disk = SmallVolume(kFiles);
    d88_writer::SectorOf(disk, 0, 5).status = 0xA0;
    d88_writer::SectorOf(disk, 1, 2).status = 0xB0;
    d88_writer::SectorOf(disk, 1, 2).data.resize(700);
    d88_writer::SectorOf(disk, 1, 5).status = 0x10;
    d88_writer::SectorOf(disk, 1, 5).deletedMark = 0x10;
    d88_writer::SectorOf(disk, 2, 1).status = 0xE0;
    d88_writer::SectorOf(disk, 2, 4).status = 0xF0;
    d88_writer::SectorOf(disk, 3, 9).status = 0x01;
    return disk;
}

// Sectors of every size code, one longer than its size, one after the counted sectors.
Disk OddSectors() {
    Disk disk;
    auto& track = disk.tracks[0];
    for (std::uint8_t n = 0; n < 4; ++n) {
        track.push_back({0, 0, static_cast<std::uint8_t>(n + 1), n,
                         Pattern(static_cast<std::size_t>(128) << n, n), std::nullopt});
    }
    track.push_back({0, 0, 5, 3, Pattern(1100, 5), std::nullopt});
    track.push_back({0, 0, 6, 3, Pattern(1024, 6), std::uint16_t{5}});
    disk.tracks[1] = {{0, 1, 1, 3, Pattern(1024, 8), std::nullopt}};
    disk.tracks[163] = {{81, 1, 1, 3, Pattern(1024, 9), std::nullopt}};
    return disk;
}

struct Seed {
    std::string name;
    Bytes image;
};

// The seed images.
std::vector<Seed> Seeds() {
    Disk sizeZero = OddSectors();
    sizeZero.sizeOverride = 0;
    Disk second = d88_writer::FormattedDisk(2);
    second.name = "SECOND";
    std::vector<Bytes> full(318, Record("F", "", 2));
    Bytes truncated = d88_writer::ImageBytes({SmallVolume(kFiles)});
    truncated.resize(truncated.size() - 100);

    return {
        {"volume.d88", d88_writer::ImageBytes({SmallVolume(kFiles)})},
        {"damaged.d88", d88_writer::ImageBytes({DamagedVolume()})},
        {"marked.d88", d88_writer::ImageBytes({MarkedVolume()})},
        {"two_disks.d88", d88_writer::ImageBytes({SmallVolume(kFiles), second})},
        {"truncated.d88", truncated},
        {"no_end_marker.d88", d88_writer::ImageBytes({SmallVolume(full, Pattern(636))})},
        {"hostile_names.d88", d88_writer::ImageBytes({SmallVolume(
                                  {{"../x", "", Pattern(5)}, {"C:\\x", "/", Pattern(6)}})})},
        // Katakana, double-byte characters with the second byte 5Ch, bytes that do not
        // decode, a control sequence.
        {"shift_jis_names.d88",
         d88_writer::ImageBytes({SmallVolume({{"\xB1\xB2\xB3", "TXT", Pattern(5)},
                                              {"\x83\x5C\x95\x5C", "\x81", Pattern(6)},
                                              {"A\x80\x85\x40\xFD", "\x1B[7", Pattern(7)}})})},
        {"past_the_buffer.d88",
         d88_writer::ImageBytes({SmallVolume(
             {Record("BIG", "", 0xFFFFFF), Record("AFTER", "", 9), tevidos_writer::EndMarker()},
             Pattern(100))})},
        {"odd_sectors.d88", d88_writer::ImageBytes({OddSectors(), second})},
        {"size_zero.d88", d88_writer::ImageBytes({sizeZero})},
        {"short.d88", Bytes(300, 0x41)},
    };
}

// Images compressed with gzip: one member, two, and what may follow the last.
std::vector<Seed> GzipSeeds() {
    const Bytes image = d88_writer::ImageBytes({SmallVolume(kFiles)});
    const Bytes packed = gzip_writer::Gzipped(image);
    const auto joined = [](Bytes first, const Bytes& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const Bytes half(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2));
    const Bytes rest(image.begin() + static_cast<std::ptrdiff_t>(image.size() / 2), image.end());
    return {
        {"volume.d88.gz", packed},
        {"two_members.d88.gz", joined(gzip_writer::Gzipped(half), gzip_writer::Gzipped(rest))},
        {"zeros_after.d88.gz", joined(packed, Bytes(100, 0))},
        {"bytes_after.d88.gz", joined(packed, {0x1F, 'x', 'y'})},
        {"empty_member.gz", gzip_writer::Gzipped({})},
    };
}

// Images after the options byte (-k is 1, -x 2) and what stands at each of the first six
// names (0 nothing, 1 other bytes, 2 the same, 3 a folder, 4 a link outside, 5 read-only).
std::vector<Seed> OutputSeeds() {
    const std::vector<Bytes> prefixes = {
        {0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 0}, {1, 5, 4, 3, 2, 1, 1}, {2, 2, 1, 4, 0, 3, 5}};
    std::vector<Seed> seeds;
    for (const Seed& image : {Seeds()[0], Seeds()[3], Seeds()[6]}) {
        for (std::size_t i = 0; i < prefixes.size(); ++i) {
            Bytes input = prefixes[i];
            input.insert(input.end(), image.image.begin(), image.image.end());
            seeds.push_back({std::to_string(i) + "_" + image.name, input});
        }
    }
    return seeds;
}

// Directories of whole entries in every marker state, and one with a stray tail.
std::vector<Seed> DirectorySeeds() {
    Bytes markers;
    for (const auto& [first, second] :
         {std::pair<int, int>{0, 0}, {0, 5}, {0x10, 0}, {0xFF, 0}, {3, 4}}) {
        Bytes entry = Pattern(20, static_cast<std::uint8_t>(first));
        entry[18] = static_cast<std::uint8_t>(first);
        entry[19] = static_cast<std::uint8_t>(second);
        markers.insert(markers.end(), entry.begin(), entry.end());
    }
    Bytes tail = markers;
    tail.resize(tail.size() + 7, 0x42);
    return {
        {"zero_entry", Bytes(20, 0)},
        {"markers", markers},
        {"with_tail", tail},
        {"full", Pattern(255 * 20, 9)},
    };
}

// SystemAreas after their signature, each after the byte that chooses the change of
// image_edit_fuzz: the 24 uninterpreted bytes, then records.
std::vector<Seed> SystemSeeds() {
    const auto after = [](std::uint8_t change, const std::vector<Bytes>& records) {
        Bytes seed = {change};
        seed.resize(1 + 24, 0);
        for (const Bytes& record : records) seed.insert(seed.end(), record.begin(), record.end());
        return seed;
    };
    const std::vector<Bytes> three = {Record("A", "B", 300), Record("B", "TXT", 5000),
                                      Record("C", "", 0), EndMarker()};
    std::vector<Bytes> full(317, Record("F", "", 4448));
    full.push_back(EndMarker());
    std::vector<Seed> seeds;
    for (std::uint8_t change = 0; change < 4; ++change) {
        const std::string which = std::to_string(change);
        seeds.push_back({"empty_" + which, after(change, {EndMarker()})});
        seeds.push_back({"three_" + which, after(change, three)});
        seeds.push_back({"full_" + which, after(change, full)});
    }
    return seeds;
}

void WriteSeeds(const std::filesystem::path& folder, const std::vector<Seed>& seeds) {
    std::filesystem::create_directories(folder);
    for (const Seed& seed : seeds) test_support::WriteBytes(folder / seed.name, seed.image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        WriteSeeds(folder / "images", Seeds());
        WriteSeeds(folder / "gzip", GzipSeeds());
        WriteSeeds(folder / "outputs", OutputSeeds());
        WriteSeeds(folder / "directories", DirectorySeeds());
        WriteSeeds(folder / "systems", SystemSeeds());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
