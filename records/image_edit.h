// Changes to the TEVI-DOS volume of a D88 image held in memory, for the command and the page:
// a new image, files added or replacing those of their name, deleted, renamed. The new image
// is the old one with only the sectors whose bytes change written, and it is checked once it
// has been read back. Writes no file and prints nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d88/d88.h"
#include "tevidos/name_encoding.h"
#include "tevidos/tevidos.h"
#include "tevidos/volume_writer.h"

namespace records {

namespace image_edit {

enum class Kind {
    kCreate,  // a new image of one 2HD disk, an empty volume, and the files
    kAppend,  // the files after the last one, or in the place of those of their name
    kDelete,  // the files so named taken out, the later ones moved down
    kRename,  // one file renamed
};

// A file to put onto the disk: the name it takes there (UTF-8) and its bytes.
struct NewFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// What to change.
struct Request {
    Kind kind = Kind::kAppend;
    int disk = 0;  // the disk of the image whose volume changes
    tevidos::NameEncoding encoding =
        tevidos::NameEncoding::kStored;  // of the names given and on the disk
    std::string label;                   // kCreate: the disk's name
    bool keepOld = false;                // kAppend: a file of a name the disk holds is not added
    bool ignoreProtection = false;       // a disk marked write-protected is changed all the same
    std::vector<NewFile> files;          // kCreate, kAppend
    // kDelete: the names of the files, matched as patterns are; kRename: the old name and
    // the new one.
    std::vector<std::string> names;
    std::optional<std::string> extension;  // kDelete: the files of this extension
    std::vector<std::string> patterns;     // kDelete: the files whose name matches one
};

// A volume's two areas as a disk holds them.
struct Areas {
    std::vector<std::uint8_t> system = std::vector<std::uint8_t>(tevidos::kSystemAreaSize);
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(tevidos::kDataAreaSize);
};

// What the new image must hold, to be checked once it is read back.
struct Plan {
    std::vector<std::uint8_t> image;  // the whole file
    int disk = 0;
    Areas areas;             // the volume's areas as its disk must give them
    tevidos::Volume volume;  // its files, in order
};

// What came of a change.
struct Edit {
    // Why the change cannot be made, as an error line says it after "error: "; then
    // nothing else holds.
    std::optional<std::string> refusal;
    std::vector<std::string> lines;  // what became of each file ("added NAME.EXT (SIZE)")
    bool changed = false;            // the image differs from the old one
    Plan plan;

    // "N of 317 records, M bytes free", of the volume as planned.
    std::string RecordsLine() const;
};

// The new image request.kind kCreate asks for, which lines name as imageName, its files
// taken into the plan. Refused: a disk name that would not come back out the same, and what
// Change refuses of the files.
Edit Create(const std::string& imageName, Request request);

// The change request asks for made to image (the whole file), which disk reads (opened on
// the image's file or on those very bytes), which lines name as imageName; the files to add
// are taken into the plan. Refused: no D88 image, no such disk, a disk marked
// write-protected, no TEVI-DOS volume, a missing, short or damaged sector in its areas, a
// directory without its end, a name that would not come back out the same, a name to delete
// or rename that takes no file, and a volume past its limits.
Edit Change(const std::string& imageName, d88::D88& disk, const std::vector<std::uint8_t>& image,
            Request request);

// True when plan's image, read as every run reads it, holds the planned volume: its areas
// (the data area compared sector by sector as it is read), its directory and every file.
// The command asks once the new file has read back as those very bytes.
bool ReadsBackAsPlanned(const Plan& plan);

}  // namespace image_edit

}  // namespace records
