// Fuzzes the TEVI-DOS walk: any image bytes, loaded as TEVIGRAB loads them, then the
// listing, the names and the file ranges checked against what must always hold.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "area_reader.h"
#include "d88.h"
#include "file_name.h"
#include "fuzz_support.h"
#include "tevidos.h"

namespace {

using fuzz_support::Require;

// A zero-filled buffer of exactly size bytes, so that any access past it is an overflow.
std::unique_ptr<std::uint8_t[]> ZeroedBuffer(std::size_t size) {
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]());
}

void CheckName(const tevidos::DirEntry& entry) {
    const std::string name = tevidos::OutputName(entry);
    Require(!name.empty(), "every output name names something");
    Require(name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos,
            "no output name holds a separator, a drive colon or a NUL");
    Require(tevidos::HasExtension(entry, entry.extension), "an extension matches itself");

    // The Windows build's rules, which cannot be fuzzed there, on the same record.
    const std::string windowsName = WindowsFileName(entry.name + '.' + entry.extension);
    Require(std::none_of(windowsName.begin(), windowsName.end(),
                         [](char c) {
                             return static_cast<unsigned char>(c) < 0x20 ||
                                    std::strchr("/\\:<>\"|?*", c) != nullptr;
                         }),
            "no Windows name holds a separator, a control byte or a character Windows refuses");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz_support::InputFile input;
    static std::FILE* const sink = std::fopen("/dev/null", "wb");
    input.Hold(data, size);

    D88 disk;
    Require(disk.Open(input.Path()), "a regular file opens");
    disk.SelectDisk(0);
    disk.SetSectorRange(tevidos::kFirstSector, tevidos::kLastSector);
    const auto system = ZeroedBuffer(tevidos::kSystemAreaSize);
    const tevidos::AreaCoverage systemRead =
        ReadArea(disk, tevidos::kSystemAreaStart, system.get(), tevidos::kSystemAreaSize);
    if (!tevidos::HasSignature(system.get())) return 0;
    const auto buffer = ZeroedBuffer(tevidos::kDataBufferSize);
    const tevidos::AreaCoverage dataRead =
        ReadArea(disk, tevidos::kDataAreaStart, buffer.get(), tevidos::kDataAreaSize);

    const tevidos::Directory directory = tevidos::ReadDirectory(system.get(), systemRead);
    Require(directory.entries.size() <= tevidos::kMaxRecords, "at most 318 records are walked");
    Require(directory.complete || directory.entries.size() < tevidos::kMaxRecords,
            "an incomplete directory names a record that fits");
    std::uint64_t previousEnd = 0;
    std::uint64_t written = 0;
    int number = 0;
    for (const tevidos::DirEntry& entry : directory.entries) {
        Require(entry.number == ++number, "records are numbered 1, 2, 3, ...");
        CheckName(entry);
        const tevidos::BufferRange range = tevidos::FileRange(entry);
        Require(range.begin <= range.end && range.end <= tevidos::kDataBufferSize,
                "every range lies inside the data buffer");
        Require(range.begin == previousEnd, "files lie back to back");
        Require(range.end - range.begin <= entry.size, "no file is written longer than its size");
        Require(dataRead.BytesRead(range.begin, range.end) <= range.end - range.begin,
                "no more bytes were read than the range holds");
        previousEnd = range.end;
        written += range.end - range.begin;
        // As the program writes it: ASan checks that the whole range may be read.
        const auto count = static_cast<std::size_t>(range.end - range.begin);
        Require(std::fwrite(buffer.get() + range.begin, 1, count, sink) == count, "writing to /dev/null");
    }
    Require(written <= tevidos::kDataBufferSize, "all files together fit in the data buffer");
    return 0;
}
