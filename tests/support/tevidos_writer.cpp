// TEVI-DOS volumes laid out on formatted D88 disks.
#include "tests/support/tevidos_writer.h"

#include <algorithm>
#include <stdexcept>

namespace tevidos_writer {
namespace {

// Builds TEVI-DOS volumes as byte vectors and lays them on the sectors of a formatted D88 disk. A
// file list takes two paths: RecordsOf and SystemArea turn it into the directory, DataOf joins the
// contents, and VolumeDisk writes both through PutSectors. Records hold a size but no start
// offset, so RecordsOf and DataOf must go through the files in the same order.
constexpr std::size_t kSectorSize = 1024;
constexpr std::size_t kSystemAreaSize = 5 * kSectorSize;
constexpr std::size_t kDataAreaSize = 153 * 9 * kSectorSize;

void PutPadded(Bytes& bytes, std::size_t at, std::string_view text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        bytes[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
    }
}

// Spreads bytes over consecutive sectors, starting at sector r of track.
void PutSectors(d88_writer::Disk& disk, int track, int r, const Bytes& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kSectorSize) {
        d88_writer::Bytes& data = d88_writer::SectorOf(disk, track, r).data;
        const std::size_t count = std::min(kSectorSize, bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<long>(at), count, data.begin());
        // Sectors count from 1 to 9: the five of the SystemArea fill 5 to 9 of track 0, and a
        // longer run goes on at sector 1 of the next track.
        if (++r > 9) {
            r = 1;
            ++track;
        }
    }
}

}  // namespace

Bytes Record(std::string_view name, std::string_view extension, std::uint32_t size) {
    Bytes record(16, 0);
    PutPadded(record, 0, name, 8);
    PutPadded(record, 8, extension, 3);
    // Low byte first, bits above the 24th dropped: 70000 is 0x011170 and gives 0x70, 0x11, 0x01.
    // Byte 15 stays zero.
    record[12] = static_cast<std::uint8_t>(size);
    record[13] = static_cast<std::uint8_t>(size >> 8);
    record[14] = static_cast<std::uint8_t>(size >> 16);
    return record;
}

Bytes EndMarker() {
    Bytes record(16, 0);
    record[0] = 0xFF;
    return record;
}

Bytes SystemArea(const std::vector<Bytes>& records, std::string_view signature) {
    Bytes area(kSystemAreaSize, 0);
    std::copy(signature.begin(), signature.end(), area.begin());
    // Behind these 32 bytes there is room for (5120 - 32) / 16 = 318 records, the end marker
    // counted among them.
    std::size_t at = 32;
    for (const Bytes& record : records) {
        if (at + record.size() > area.size()) throw std::length_error("directory too long");
        std::copy(record.begin(), record.end(), area.begin() + static_cast<long>(at));
        at += record.size();
    }
    return area;
}

std::vector<Bytes> RecordsOf(const std::vector<File>& files) {
    std::vector<Bytes> records;
    for (const File& file : files) {
        records.push_back(
            Record(file.name, file.extension, static_cast<std::uint32_t>(file.contents.size())));
    }
    records.push_back(EndMarker());
    return records;
}

Bytes DataOf(const std::vector<File>& files) {
    Bytes data;
    for (const File& file : files)
        data.insert(data.end(), file.contents.begin(), file.contents.end());
    return data;
}

d88_writer::Disk VolumeDisk(const Bytes& systemArea, const Bytes& dataArea) {
    if (dataArea.size() > kDataAreaSize) throw std::length_error("data area too long");
    d88_writer::Disk disk = d88_writer::FormattedDisk(154);
    disk.name = "TEVI-DOS";
    PutSectors(disk, 0, 5, systemArea);
    PutSectors(disk, 1, 1, dataArea);
    return disk;
}

d88_writer::Disk VolumeDisk(const std::vector<File>& files) {
    return VolumeDisk(SystemArea(RecordsOf(files)), DataOf(files));
}

Bytes Pattern(std::size_t length, std::uint8_t seed) {
    Bytes bytes(length);
    // 251 does not divide the sector size, so neighbouring sectors differ: with seed 0, byte 1024
    // is 20, not 0 again.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i + seed) % 251);
    return bytes;
}

}  // namespace tevidos_writer
