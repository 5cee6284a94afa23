// mkimages: writes the images the page's browser tests open beside the sample, each showing
// one way an image can be found: damaged and unread sectors, a directory from a damaged
// sector and one broken off, a truncated image, several disks, Shift_JIS names, a disk
// without a volume, names a .zip cannot hold as they are.
// Usage: mkimages FOLDER
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/d88_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tevidos_writer.h"

namespace {

using d88_writer::Bytes;
using d88_writer::Disk;
using tevidos_writer::File;
using tevidos_writer::Pattern;

constexpr char kUsage[] =
    "usage: mkimages FOLDER\n"
    "  writes damaged.d88, broken-directory.d88, truncated.d88, two-disks.d88,\n"
    "  shift-jis.d88, awkward-names.d88 and no-volume.d88 into FOLDER\n";

// The track and sector number of the DataArea's sector that holds byte offset.
struct DataSector {
    int track;
    int r;
};

DataSector DataSectorAt(std::size_t offset) {
    const std::size_t index = offset / 1024;
    return {1 + static_cast<int>(index / 9), 1 + static_cast<int>(index % 9)};
}

// Files of the given sizes, named FILEnn.BIN, each with its own pattern.
std::vector<File> NumberedFiles(const std::vector<std::size_t>& sizes) {
    std::vector<File> files;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        files.push_back({"FILE" + std::string(number.size() < 2 ? "0" : "") + number, "BIN",
                         Pattern(sizes[i], static_cast<std::uint8_t>(i * 7))});
    }
    return files;
}

// Removes the sector from its track: a read of it finds nothing.
void RemoveSector(Disk& disk, int track, int r) {
    d88_writer::Track& sectors = disk.tracks.at(track);
    sectors.erase(std::remove_if(sectors.begin(), sectors.end(),
                                 [r](const d88_writer::Sector& sector) { return sector.r == r; }),
                  sectors.end());
}

// Four files; the second has a sector marked with a CRC error (B0h) in its middle, the third
// a sector that is not there, the fourth is whole; the directory's own sector is marked as
// having a deleted mark's error (F0h).
Disk DamagedDisk() {
    const std::vector<File> files = NumberedFiles({3000, 5000, 4000, 2000});
    Disk disk = tevidos_writer::VolumeDisk(files);
    const DataSector damaged = DataSectorAt(3000 + 2500);
    d88_writer::SectorOf(disk, damaged.track, damaged.r).status = 0xB0;
    const DataSector missing = DataSectorAt(8000 + 2000);
    RemoveSector(disk, missing.track, missing.r);
    d88_writer::SectorOf(disk, 0, 5).status = 0xF0;
    return disk;
}

// 80 files, whose records fill the first system sector and run into the second, which is
// not there: the directory breaks off after the records the first one holds.
Disk BrokenDirectoryDisk() {
    Disk disk = tevidos_writer::VolumeDisk(NumberedFiles(std::vector<std::size_t>(80, 700)));
    RemoveSector(disk, 0, 6);
    return disk;
}

// Files named in Shift_JIS: kanji, half-width katakana, a backslash (5Ch, which code page
// 932 keeps) and a byte that is no character.
Disk ShiftJisDisk() {
    const std::vector<File> files = {
        {"\x93\xfa\x96\x7b\x8c\xea", "TXT", Pattern(1200, 3)},  // 日本語
        {"\xb9\xde\xb0\xd1", "BAS", Pattern(800, 5)},           // ｹﾞｰﾑ
        {"A\x5c"
         "B",
         "DAT", Pattern(300, 9)},                        // A\B
        {"\x82\xa0\xff", "\x83\x66", Pattern(100, 11)},  // あ, then FFh; ext デ
        {"PLAIN", "TXT", Pattern(50, 13)},
    };
    Disk disk = tevidos_writer::VolumeDisk(files);
    disk.name = "\x83\x51\x81\x5b\x83\x80";  // ゲーム
    return disk;
}

// Names a .zip must not hold as they are: records whose names come out as . and .., two
// records of one name (the later one's bytes are the file), a name with a colon and a
// backslash.
Disk AwkwardNamesDisk() {
    return tevidos_writer::VolumeDisk({
        {"", "", Pattern(100, 1)},   // .
        {".", "", Pattern(200, 2)},  // ..
        {"TWICE", "BIN", Pattern(300, 3)},
        {"C:A\\B", "TXT", Pattern(400, 4)},
        {"TWICE", "BIN", Pattern(500, 5)},
    });
}

void Write(const std::filesystem::path& folder, const char* name, const std::vector<Disk>& disks) {
    test_support::WriteBytes(folder / name, d88_writer::ImageBytes(disks));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        Write(folder, "damaged.d88", {DamagedDisk()});
        Write(folder, "broken-directory.d88", {BrokenDirectoryDisk()});

        Bytes truncated = d88_writer::ImageBytes(
            {tevidos_writer::VolumeDisk(NumberedFiles({20000, 30000, 40000}))});
        // Cut inside the second file's data: its end, and all the third, were never read.
        truncated.resize(688 + 9 * (1024 + 16) + 40 * (1024 + 16) + 100);
        test_support::WriteBytes(folder / "truncated.d88", truncated);

        Disk first = tevidos_writer::VolumeDisk(NumberedFiles({1000, 2000}));
        first.name = "SIDE A";
        Disk second =
            tevidos_writer::VolumeDisk({{"SECOND", "DOC", Pattern(4096, 1)}, {"EMPTY", "", {}}});
        second.name = "SIDE B";
        second.writeProtect = 0x10;
        second.mediaType = 0x10;
        Write(folder, "two-disks.d88", {first, second});

        Write(folder, "shift-jis.d88", {ShiftJisDisk()});
        Write(folder, "awkward-names.d88", {AwkwardNamesDisk()});

        Disk blank = d88_writer::FormattedDisk(154);
        blank.name = "BLANK";
        blank.mediaType = 0x00;
        Write(folder, "no-volume.d88", {blank});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mkimages: %s\n", error.what());
        return 1;
    }
    return 0;
}
