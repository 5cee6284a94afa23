// Builds TEVI-DOS volumes on D88 disks for tests, the sample image and the benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/d88_writer.h"

namespace tevidos_writer {

using d88_writer::Bytes;

// A 16-byte directory record: name padded to 8 bytes and extension to 3 with spaces,
// then the size as 24 bits at byte 12. Longer texts are cut.
Bytes Record(std::string_view name, std::string_view extension, std::uint32_t size);

// The 16-byte end marker record.
Bytes EndMarker();

// A 5,120-byte SystemArea: the signature, then the records one after another.
Bytes SystemArea(const std::vector<Bytes>& records, std::string_view signature = "TEVI-DOS");

// A file to store on a volume.
struct File {
    std::string name;
    std::string extension;
    Bytes contents;
};

// The records of the files, followed by the end marker.
std::vector<Bytes> RecordsOf(const std::vector<File>& files);

// The files' contents back to back, as they lie at the start of the DataArea.
Bytes DataOf(const std::vector<File>& files);

// A formatted disk of 154 tracks holding the SystemArea on track 0, sectors 5 to 9, and
// the DataArea (at most 1,410,048 bytes, the rest zeros) on tracks 1 to 153.
d88_writer::Disk VolumeDisk(const Bytes& systemArea, const Bytes& dataArea);

// A disk with a complete TEVI-DOS volume holding files.
d88_writer::Disk VolumeDisk(const std::vector<File>& files);

// Bytes 0, 1, 2, ... wrapping at 251, so that every offset of a file shows.
Bytes Pattern(std::size_t length, std::uint8_t seed = 0);

}  // namespace tevidos_writer
