// The TEVIGRAB command: lists the files of the TEVI-DOS volume on disk 0 of a D88 image
// and writes them into the current directory.
#include "tevigrab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "area_reader.h"
#include "console.h"
#include "d88.h"
#include "tevidos.h"

namespace {

// Exit statuses.
constexpr int kAllWritten = 0;  // every selected file written whole
constexpr int kIncomplete = 1;  // the run completed, but a file is missing or incomplete
constexpr int kStopped = 2;     // the run stopped before the directory was walked

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using Buffer = std::unique_ptr<std::uint8_t[], FreeDeleter>;

Buffer AllocateZeroed(std::size_t size) {
    return Buffer(static_cast<std::uint8_t*>(std::calloc(size, 1)));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void PrintUsage() { std::printf("Usage: TEVIGRAB <filename.d88>\n"); }

void PrintHelp() {
    PrintUsage();
    std::printf(
        "  An extension given after the image (without the dot) extracts only the files\n"
        "  with that extension, letters compared without regard to case.\n"
        "  Exit status: 0 every file written whole, 1 a file could not be written or is\n"
        "  incomplete, 2 stopped before the directory (usage, memory, open, format).\n");
}

// Tells what part of a file could not be read from the disk, if any.
void WarnOfMissingBytes(const std::string& name, const tevidos::DirEntry& entry,
                        const tevidos::AreaCoverage& dataRead) {
    const tevidos::BufferRange range = tevidos::FileRange(entry);
    const std::uint64_t missing = entry.size - dataRead.BytesRead(range.begin, range.end);
    if (missing == 0) return;
    const std::uint64_t written = range.end - range.begin;
    std::printf("warning: %s: %llu of %lu bytes could not be read", name.c_str(),
                static_cast<unsigned long long>(missing), static_cast<unsigned long>(entry.size));
    if (written < entry.size) {
        std::printf(", the file is cut short after %llu bytes at the end of the data buffer\n",
                    static_cast<unsigned long long>(written));
    } else {
        std::printf(" and are written as zeros\n");
    }
}

// Lists one selected entry and writes its file. False when the file could not be
// written or is incomplete.
bool ExtractEntry(const tevidos::DirEntry& entry, const std::uint8_t* data,
                  const tevidos::AreaCoverage& dataRead) {
    const std::string name = tevidos::OutputName(entry);
    std::printf("%03d %-12s %08llX-%08llX (%lu)\n", entry.number, name.c_str(),
                static_cast<unsigned long long>(entry.start),
                static_cast<unsigned long long>(entry.End()), static_cast<unsigned long>(entry.size));

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "wb"));
    if (!file) {
        std::printf("error: Can't create %s\n", name.c_str());
        return false;
    }
    // The whole file goes out in one write straight from the data buffer.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    WarnOfMissingBytes(name, entry, dataRead);
    const tevidos::BufferRange range = tevidos::FileRange(entry);
    const auto count = static_cast<std::size_t>(range.end - range.begin);
    const bool wrote = std::fwrite(data + range.begin, 1, count, file.get()) == count;
    const bool closed = std::fclose(file.release()) == 0;
    if (!wrote || !closed) {
        std::printf("error: Can't write %s\n", name.c_str());
        return false;
    }
    return count == entry.size && dataRead.BytesRead(range.begin, range.end) == entry.size;
}

}  // namespace

int Tevigrab(const std::vector<std::string>& arguments) {
    D88 disk;
    std::printf("TEVI-DOS File Extractor 070111 Lomvard\n");
    if (arguments.empty()) {
        PrintUsage();
        return kStopped;
    }
    const std::string& imagePath = arguments[0];
    if (arguments.size() == 1 && (imagePath == "-h" || imagePath == "--help")) {
        PrintHelp();
        return kAllWritten;
    }
    const char* extension = arguments.size() > 1 ? arguments[1].c_str() : nullptr;

    const Buffer data = AllocateZeroed(tevidos::kDataBufferSize);
    const Buffer system = data ? AllocateZeroed(tevidos::kSystemAreaSize) : nullptr;
    if (!system) {
        std::printf("error: Can't allocate memory\n");
        return kStopped;
    }
    if (!disk.Open(imagePath.c_str())) {
        std::printf("error: Can't open ");
        console::PrintUserText(imagePath);
        std::printf("\n");
        return kStopped;
    }
    std::printf("\n");

    disk.SelectDisk(0);
    disk.SetSectorRange(tevidos::kFirstSector, tevidos::kLastSector);
    const tevidos::AreaCoverage systemRead =
        ReadArea(disk, tevidos::kSystemAreaStart, system.get(), tevidos::kSystemAreaSize);
    if (!tevidos::HasSignature(system.get())) {
        std::printf("error: not TEVI-DOS format\n");
        return kStopped;
    }
    const tevidos::AreaCoverage dataRead =
        ReadArea(disk, tevidos::kDataAreaStart, data.get(), tevidos::kDataAreaSize);

    const tevidos::Directory directory = tevidos::ReadDirectory(system.get(), systemRead);
    bool allWritten = directory.complete;
    for (const tevidos::DirEntry& entry : directory.entries) {
        if (extension != nullptr && !tevidos::HasExtension(entry, extension)) continue;
        allWritten = ExtractEntry(entry, data.get(), dataRead) && allWritten;
    }
    if (!directory.complete) {
        std::printf("warning: the directory is incomplete: record %zu could not be read\n",
                    directory.entries.size() + 1);
    }
    std::printf("\n");
    std::printf("complete.\n");
    return allWritten ? kAllWritten : kIncomplete;
}
