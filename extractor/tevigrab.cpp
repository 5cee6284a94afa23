// The TEVIGRAB command: lists the files of the TEVI-DOS volume on a disk of a D88 image
// and writes them into the current directory or the one the user named.
#include "tevigrab.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "area_reader.h"
#include "console.h"
#include "d88.h"
#include "disk_list.h"
#include "options.h"
#include "output_folder.h"
#include "salvage_report.h"
#include "shift_jis.h"
#include "system_error.h"
#include "tevidos.h"
#include "version.h"
#include "work_buffer.h"

namespace {

// Names are listed left-aligned in this many columns.
constexpr std::size_t kNameColumns = 12;

// Exit statuses.
constexpr int kAllWritten = 0;  // every selected file written whole
constexpr int kIncomplete = 1;  // the run completed, but a file is missing, incomplete or
                                // damaged, or the listing could not be written
constexpr int kStopped = 2;     // the run stopped before the directory was walked

void PrintUsage() { std::printf("Usage: TEVIGRAB <filename.d88>\n"); }

void PrintHelp() {
    PrintUsage();
    std::printf(
        "  or:   TEVIGRAB [options] [--] <filename.d88> [extension]\n"
        "  An extension given after the image (without the dot) extracts only the files\n"
        "  with that extension, letters compared without regard to case.\n"
        "  -l, --list           list the files without writing them\n"
        "  -d, --disk N         read disk N of the image (0 to 63) instead of disk 0\n"
        "  -C, --directory DIR  write the files into DIR instead of the current directory\n"
        "  -j, --sjis           read the names on the disk as Shift_JIS and write them\n"
        "                       as Unicode\n"
        "      --disks          list the disks of the image instead, one line each: its\n"
        "                       number for --disk, its name, its media (2D, 2DD, 2HD or\n"
        "                       the byte in hex), write-protected yes or no, TEVI-DOS\n"
        "                       volume yes or no\n"
        "  -h, --help           show this help\n"
        "      --version        show the version\n"
        "  --                   end the options (for an image path that begins with -)\n"
        "  Exit status: 0 every file written whole, 1 a file could not be written or is\n"
        "  incomplete or damaged, or the listing could not be written, 2 stopped before\n"
        "  the directory (command line, memory, open, format).\n");
}

// Says that the working buffers could not be allocated.
void PrintNoMemory() { std::printf("error: Can't allocate memory\n"); }

// Prints an error line whose text (UTF-8) may hold what the user gave.
void PrintError(const std::string& text) { console::PrintUserText("error: " + text + "\n"); }

// Prints an error line that ends in the name of a file from the disk.
void PrintFileError(const char* text, const std::string& name, NameEncoding encoding) {
    std::printf("error: %s", text);
    console::PrintName(name, encoding);
    std::printf("\n");
}

// Says that the file under name, read in encoding, was kept as it was: the new copy lacks
// missing bytes the disk could not give.
void PrintKeptWhole(const std::string& name, NameEncoding encoding, std::uint64_t missing) {
    std::printf("warning: ");
    console::PrintName(name, encoding);
    std::printf(": kept the existing file; the new copy would miss %llu bytes\n",
                static_cast<unsigned long long>(missing));
}

// Says that a temporary file stays in the folder, and why.
void PrintLeftTemporary(const PutResult& put) {
    console::PrintUserText("warning: could not remove the temporary file " + put.leftTemporary +
                           ": " + DescribeSystemError(put.leftTemporaryError) + "\n");
}

// Lists one selected entry and, unless only listing, writes its file into folder. False
// when the file is incomplete, holds damaged bytes or could not be written.
bool ListAndExtract(const tevidos::DirEntry& entry, const std::uint8_t* data,
                    const tevidos::AreaCoverage& dataRead, const Options& options,
                    OutputFolder* folder) {
    const std::string name = tevidos::OutputName(entry);
    std::printf("%03d ", entry.number);
    console::PrintPadded(name, options.names, kNameColumns);
    std::printf(" %08llX-%08llX (%lu)\n", static_cast<unsigned long long>(entry.start),
                static_cast<unsigned long long>(entry.End()), static_cast<unsigned long>(entry.size));
    if (options.listOnly) return WarnOfDoubtfulBytes(name, options.names, entry, dataRead);

    // The listing of the files written so far survives an interrupt, also in a file or
    // a pipe.
    std::fflush(stdout);
    const tevidos::BufferRange range = tevidos::FileRange(entry);
    // A copy that lacks bytes no sector gave never replaces a file already there.
    const std::uint64_t missing = entry.size - dataRead.BytesRead(range.begin, range.end);
    const PutResult put = folder->Put(name, options.names, data + range.begin,
                                      static_cast<std::size_t>(range.end - range.begin),
                                      missing > 0 ? WhenExisting::kKeepFiles : WhenExisting::kReplace);
    bool whole = false;
    switch (put.outcome) {
        case PutOutcome::kCannotCreate:
            PrintFileError("Can't create ", name, options.names);
            break;
        case PutOutcome::kKept:
            PrintKeptWhole(name, options.names, missing);
            break;
        case PutOutcome::kCannotWrite:
            WarnOfDoubtfulBytes(name, options.names, entry, dataRead);
            PrintFileError("Can't write ", name, options.names);
            break;
        case PutOutcome::kWritten:
        case PutOutcome::kUnchanged:
            whole = WarnOfDoubtfulBytes(name, options.names, entry, dataRead);
            break;
    }
    if (put.leftTemporary.empty()) return whole;
    PrintLeftTemporary(put);
    return false;
}

// Opens the image, or says why it cannot. After an open, an empty line sets the report
// apart from the banner.
bool OpenImage(D88& disk, const std::string& path) {
    if (!disk.Open(path.c_str())) {
        PrintError("Can't open " + path);
        return false;
    }
    std::printf("\n");
    return true;
}

// Reads the volume on the chosen disk, lists it and writes its files into folder (none for
// a list-only run).
int Extract(const Options& options, OutputFolder* folder) {
    D88 disk;
    const WorkBuffer data = AllocateZeroed(tevidos::kDataBufferSize);
    const WorkBuffer system = data ? AllocateZeroed(tevidos::kSystemAreaSize) : WorkBuffer();
    if (!system) {
        PrintNoMemory();
        return kStopped;
    }
    if (!OpenImage(disk, options.imagePath)) return kStopped;
    if (folder != nullptr) folder->Protect(disk.ImageIdentity());

    // Without the option a missing disk 0 reads as no volume, as it always has.
    if (!disk.SelectDisk(options.disk.value_or(0)) && options.disk) {
        PrintError("no disk " + std::to_string(*options.disk) + " in " + options.imagePath);
        return kStopped;
    }
    const SystemAreaRead systemRead = ReadSystemArea(disk, system.get());
    if (!systemRead.teviDos) {
        std::printf("error: not TEVI-DOS format\n");
        return kStopped;
    }
    const tevidos::AreaCoverage dataRead =
        ReadArea(disk, tevidos::kDataAreaStart, data.get(), tevidos::kDataAreaSize);

    tevidos::Directory directory = tevidos::ReadDirectory(system.get(), systemRead.coverage);
    tevidos::DecodeNames(directory, options.names);
    bool allWhole = true;
    for (const tevidos::DirEntry& entry : directory.entries) {
        if (options.extension && !tevidos::HasExtension(entry, *options.extension)) continue;
        allWhole = ListAndExtract(entry, data.get(), dataRead, options, folder) && allWhole;
        // A listing that cannot be shown is all a list-only run makes.
        if (options.listOnly && console::OutputFailed()) break;
    }
    allWhole = WarnIfDirectoryIncomplete(directory) && allWhole;
    allWhole = WarnIfDirectoryDamaged(directory, systemRead.coverage) && allWhole;
    std::printf("\n");
    std::printf("complete.\n");
    return allWhole ? kAllWritten : kIncomplete;
}

// Lists the disks of the image.
int ListDisks(const Options& options) {
    D88 disk;
    const WorkBuffer system = AllocateZeroed(tevidos::kSystemAreaSize);
    if (!system) {
        PrintNoMemory();
        return kStopped;
    }
    if (!OpenImage(disk, options.imagePath)) return kStopped;
    const bool allRead = PrintDiskList(disk, options.imagePath, system.get(), options.names);
    return allRead ? kAllWritten : kIncomplete;
}

// The run the arguments ask for, with its report on standard output; returns its status.
int RunCommand(const std::vector<std::string>& arguments) {
    std::printf("TEVI-DOS File Extractor 070111 Lomvard\n");
    const ParsedOptions parsed = ParseOptions(arguments);
    if (!parsed.options) {
        if (!parsed.error.empty()) PrintError(parsed.error);
        PrintUsage();
        return kStopped;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        PrintHelp();
        return kAllWritten;
    }
    if (options.version) {
        std::printf("TEVIGRAB %s\n", release::kVersion);
        return kAllWritten;
    }
    if (options.names == NameEncoding::kShiftJis && !shift_jis::IsAvailable()) {
        std::printf("error: this system cannot decode Shift_JIS names\n");
        return kStopped;
    }
    if (options.listDisks) return ListDisks(options);
    // A listing writes nothing, so it needs no folder.
    if (options.listOnly) return Extract(options, nullptr);
    const OpenedFolder opened = OutputFolder::Open(options.directory);
    if (!opened.folder) {
        const std::string shown = options.directory.empty() ? "." : options.directory;
        PrintError((opened.missing ? "no such directory " : "Can't open directory ") + shown);
        return kStopped;
    }
    return Extract(options, opened.folder.get());
}

}  // namespace

int Tevigrab(const std::vector<std::string>& arguments) {
    const int status = RunCommand(arguments);
    const console::OutputResult output = console::FinishOutput();
    if (output.written) return status;
    // Like other tools, a run whose reader has gone away ends quietly.
    if (!output.brokenPipe) {
        std::fprintf(stderr, "TEVIGRAB: error: the listing could not be written%s%s\n",
                     output.errorNumber != 0 ? ": " : "",
                     output.errorNumber != 0 ? std::strerror(output.errorNumber) : "");
    }
    return std::max(status, kIncomplete);
}
