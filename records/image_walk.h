// The walk over one D88 image: opened, its disks chosen, each TEVI-DOS volume's directory
// read and each selected file handed to the destination, every step told to the outlet as
// a record.
#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "common/memory_budget.h"
#include "records/exit_status.h"
#include "records/records.h"
#include "tevidos/name_encoding.h"

namespace records {

// What a walk is asked to do.
struct WalkOptions {
    std::optional<int> disk;  // only this disk; else disk 0, or every disk with everyDisk
    bool everyDisk = false;   // every disk of the image (-x)
    bool listDisks = false;   // list the disks instead of reading their volumes (--disks)
    // With listDisks, each volume's directory is read too, for whether it is whole.
    bool listedDirectories = false;
    tevidos::NameEncoding encoding = tevidos::NameEncoding::kStored;
    std::optional<std::string> extension;  // only the files of this extension
    std::vector<std::string> patterns;     // only the files whose name matches one of these
    bool checksums = false;  // the whole image's and every file's checksums, for the catalogue
};

// The memory a walk reads the areas of each volume into.
struct AreaBuffers {
    std::uint8_t* system;  // tevidos::kSystemAreaSize bytes
    std::uint8_t* data;    // tevidos::kDataBufferSize bytes
};

// Walks images one at a time as the options ask, telling outlet every record and putting
// every selected file at destination.
class ImageWalk {
  public:
    // An image held in memory (from a pipe, unpacked) takes its memory from memory.
    ImageWalk(const WalkOptions& options, AreaBuffers buffers, Outlet& outlet,
              Destination& destination, common::MemoryShare memory = {});

    // Walks the image at path (UTF-8; "-" for the standard input), or the one a search of
    // folders found at place, named path in the records. Returns its exit status:
    // kExitStopped when it could not be read as far as a volume, or its files could not go
    // where they were to go; kExitIncomplete when a file is incomplete, damaged or not put
    // where it was sent, a selection took nothing, or a directory is incomplete or damaged.
    ExitStatus Walk(const std::string& path, const d88::ImageFile::FoundPlace& place = {});

    // Walks the image unpacked from an archive into bytes (itself unpacked when gzipped),
    // named path in the records, which also say where in the archives it lies.
    ExitStatus Walk(const std::string& path, d88::MemoryImage bytes, const ImageOrigin& origin);

    // Tells the outlet of an image in an archive that could not be unpacked, as line says.
    ExitStatus Unreadable(const std::string& path, const ImageOrigin& origin,
                          const std::string& line);

  private:
    struct Plan;
    // What reading an image's disks gave: its status, and what its end record says.
    struct Read {
        ExitStatus status;
        ImageEnd end;
    };

    ExitStatus WalkOpened(d88::D88& image, const std::string& path, const ImageOrigin& origin = {});
    // Tells the outlet of an image that could not be opened.
    ExitStatus Failed(const ImageFailure& failure);
    Read ListDisks(d88::D88& image, const Image& record);
    Read ReadVolumes(d88::D88& image, const Image& record);
    // Tells the outlet the image's checksums once they are taken aside: at once if they
    // are, or waiting for them.
    void TellChecksums(bool wait);
    // The disks the options choose of the image; none when the disk asked for is missing.
    std::optional<std::vector<int>> ChosenDisks(const Image& record) const;
    // Selects disk index and reads its SystemArea into the system buffer: its record, and
    // into directory (unless null) its volume's directory.
    Disk ReadDisk(d88::D88& image, const Image& record, int index, bool oneOfSeveral,
                  tevidos::Directory* directory);
    // Reads the volume on the selected disk and puts its selected files; its status.
    ExitStatus ReadVolume(d88::D88& image, Disk& disk, const tevidos::Directory& directory,
                          const Place& place);
    // The system's error for the first failed read of the image, once: none when every
    // read went well, or when the error was told of already.
    common::SystemError NewReadError(const d88::D88& image);

    const WalkOptions& options;
    AreaBuffers buffers;
    Outlet& outlet;
    Destination& destination;
    common::MemoryShare memory;
    Image current;               // the image walked
    Checksums imageSums;         // its checksums, once summing has ended
    std::future<void> summing;   // while they are taken aside
    bool readErrorTold = false;  // a record of the image has told of its failed read
};

}  // namespace records
