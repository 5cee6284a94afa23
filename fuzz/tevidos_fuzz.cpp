// Fuzzes the TEVI-DOS walk: any image bytes, loaded as TEVIGRAB loads them, then the
// listing, the names (as stored and read as Shift_JIS), the file ranges and their damaged
// bytes checked against what must always hold.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88.h"
#include "fuzz/fuzz_support.h"
#include "tevidos/area_reader.h"
#include "tevidos/file_name.h"
#include "tevidos/name_encoding.h"
#include "tevidos/shift_jis.h"
#include "tevidos/tevidos.h"

namespace {

using fuzz_support::Require;

// A zero-filled buffer of exactly size bytes, so that any access past it is an overflow.
std::unique_ptr<std::uint8_t[]> ZeroedBuffer(std::size_t size) {
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]());
}

// True when text holds a control byte, which could drive the terminal the listing is on.
bool HasControlByte(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

void CheckName(const tevidos::DirEntry& entry) {
    const std::string name = tevidos::OutputName(entry);
    Require(!name.empty(), "every output name names something");
    // A '\\' may be the second byte of a Shift_JIS character here, where it separates nothing.
    Require(name.find_first_of("/:") == std::string::npos,
            "no output name holds a separator or a drive colon");
    Require(!HasControlByte(name), "no output name holds a control byte or a NUL");
    const std::string extension = tevidos::ListedExtension(entry);
    Require(extension.size() == entry.extension.size() &&
                name.compare(name.size() - extension.size(), extension.size(), extension) == 0,
            "the listed extension ends the output name, as long as the one stored");

    // The Windows build's rules, which cannot be fuzzed there, on the same record.
    const std::string windowsName = tevidos::WindowsFileName(entry.name + '.' + entry.extension);
    Require(!HasControlByte(windowsName) &&
                windowsName.find_first_of("/\\:<>\"|?*") == std::string::npos,
            "no Windows name holds a separator, a control byte or a character Windows refuses");
}

// The damage of a range: only bytes that came from the disk, and under every status it
// names, each a damaged one, once, in ascending order.
void CheckDamage(const tevidos::AreaCoverage& read, std::uint64_t begin, std::uint64_t end) {
    const tevidos::Damage damage = read.DamageIn(begin, end);
    Require(damage.bytes <= read.BytesRead(begin, end),
            "no more damaged bytes than bytes that came from the disk");
    Require(damage.statuses.empty() == (damage.bytes == 0), "damaged bytes name their statuses");
    Require(std::all_of(damage.statuses.begin(), damage.statuses.end(), d88::D88::IsDamaged),
            "every status named is a damaged one");
    Require(std::adjacent_find(damage.statuses.begin(), damage.statuses.end(),
                               std::greater_equal<>()) == damage.statuses.end(),
            "statuses are named once each, ascending");
}

// The names read as Shift_JIS: decoded byte for byte into as many columns, then held to
// the same rules.
void CheckShiftJisNames(const tevidos::Directory& stored) {
    tevidos::Directory decoded = stored;
    tevidos::DecodeNames(decoded, tevidos::NameEncoding::kShiftJis);
    for (std::size_t i = 0; i < decoded.entries.size(); ++i) {
        const tevidos::DirEntry& before = stored.entries[i];
        const tevidos::DirEntry& after = decoded.entries[i];
        Require(tevidos::shift_jis::Columns(after.name) == before.name.size() &&
                    tevidos::shift_jis::Columns(after.extension) == before.extension.size(),
                "a decoded name takes one column for each of its bytes on the disk");
        CheckName(after);
        const std::size_t width = before.name.size() + 1 + before.extension.size();
        Require(tevidos::shift_jis::Columns(tevidos::OutputName(after)) == width,
                "the output name keeps the width of the name, the dot and the extension");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::FILE* const sink = std::fopen("/dev/null", "wb");

    d88::D88 disk;
    disk.Open(fuzz_support::InMemory(data, size), {});
    disk.SelectDisk(0);
    const auto system = ZeroedBuffer(tevidos::kSystemAreaSize);
    const tevidos::SystemAreaRead systemArea = tevidos::ReadSystemArea(disk, system.get());
    if (!systemArea.teviDos) return 0;
    const tevidos::AreaCoverage& systemRead = systemArea.coverage;
    const auto buffer = ZeroedBuffer(tevidos::kDataBufferSize);
    const tevidos::AreaCoverage dataRead =
        tevidos::ReadArea(disk, tevidos::kDataAreaStart, buffer.get(), tevidos::kDataAreaSize);

    const tevidos::Directory directory = tevidos::ReadDirectory(system.get(), systemRead);
    Require(directory.entries.size() <= tevidos::kMaxRecords, "at most 318 records are walked");
    Require(directory.complete || directory.entries.size() < tevidos::kMaxRecords,
            "an incomplete directory names a record that fits");
    // The records read: every one listed, and the end marker when the walk met it.
    const std::size_t recordsRead =
        directory.entries.size() +
        (directory.complete && directory.entries.size() < tevidos::kMaxRecords);
    Require(directory.bytesUsed == tevidos::kDirectoryOffset + recordsRead * tevidos::kRecordSize,
            "the directory comes from the signature and the records the walk read");
    CheckDamage(systemRead, 0, directory.bytesUsed);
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
        CheckDamage(dataRead, range.begin, range.end);
        previousEnd = range.end;
        written += range.end - range.begin;
        // As the program writes it: ASan checks that the whole range may be read.
        const auto count = static_cast<std::size_t>(range.end - range.begin);
        Require(std::fwrite(buffer.get() + range.begin, 1, count, sink) == count,
                "writing to /dev/null");
    }
    Require(written <= tevidos::kDataBufferSize, "all files together fit in the data buffer");
    CheckShiftJisNames(directory);
    return 0;
}
