// One TEVI-DOS volume listed and its files extracted: into a folder, onto standard output,
// or nowhere; each file's outcome reported, and entered in the catalogue when there is one.
#pragma once

#include <cstdint>
#include <string>

#include "area_reader.h"
#include "d88.h"
#include "exit_status.h"
#include "options.h"
#include "output_folder.h"

// What the files of the volumes went through, for a run's summary.
struct Tally {
    int volumes = 0;
    int written = 0;                  // files written, or onto standard output
    int keptUnchanged = 0;            // files whose name held the bytes already, or kept as asked
    bool namesWithHighBytes = false;  // a name listed as stored holds bytes 80h-FFh
};

// Where a volume comes from: disk of the open image at imagePath, selected, whose
// SystemArea systemRead read into system; and the data buffer (tevidos::kDataBufferSize
// bytes) to read its DataArea into.
struct VolumeSource {
    D88& image;
    const std::string& imagePath;
    int disk;
    const std::uint8_t* system;
    const SystemAreaRead& systemRead;
    std::uint8_t* data;
};

// Where the files go: into folder (at folderPath, as the catalogue names it), or, with no
// folder, onto standard output when the options say so, else nowhere (a listing).
struct VolumeTarget {
    OutputFolder* folder;
    std::string folderPath;
};

// Lists the volume and writes its files as the options ask, ending with the report's
// "complete." line; counts what became of them in tally. Returns the volume's exit status:
// 0 every selected file written whole, 1 a file missing, incomplete, damaged, kept for
// lack of bytes, or not written, or a selection that took nothing.
ExitStatus ExtractVolume(const VolumeSource& source, const VolumeTarget& target,
                         const Options& options, Tally& tally);
