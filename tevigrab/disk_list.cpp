// The --disks listing, from each disk's header and the start of its SystemArea.
#include "disk_list.h"

#include <cstdio>

#include "area_reader.h"
#include "catalogue.h"
#include "console.h"
#include "file_name.h"
#include "report.h"
#include "tevidos.h"

std::string MediaName(int mediaType) {
    switch (mediaType) {
        case 0x00:
            return "2D";
        case 0x10:
            return "2DD";
        case 0x20:
            return "2HD";
        default: {
            char hex[8];
            // The mask keeps the number to one byte, so even a negative int gives two digits: 0x30
            // becomes 30h and 0x05 becomes 05h.
            std::snprintf(hex, sizeof hex, "%02Xh", static_cast<unsigned>(mediaType) & 0xFFu);
            return hex;
        }
    }
}

namespace {

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

std::string HeaderError(int index) {
    return "Can't read the header of disk " + std::to_string(index);
}

}  // namespace

// Selected must be the result of selecting this same index just before, as the name, media type
// and protection are asked of the image without an index.
catalogue::DiskEntry DiskEntryOf(const D88& image, const std::string& imagePath, int index,
                                 bool selected, NameEncoding encoding) {
    catalogue::DiskEntry disk{imagePath, index, {}, {}, false, false, std::nullopt, {}, {}};
    if (!selected) {
        // The name and media stay empty here, and the header is not asked for anything.
        disk.error = HeaderError(index);
        return disk;
    }
    disk.name = NameText(image.DiskName(), encoding);
    disk.media = MediaName(image.MediaType());
    disk.writeProtected = image.WriteProtect() != 0;
    return disk;
}

void AddVolume(catalogue::DiskEntry& disk, const tevidos::Directory& directory,
               const tevidos::AreaCoverage& systemRead) {
    disk.teviDos = true;
    disk.directoryComplete = directory.complete;
    // Only the bytes the directory uses are looked at, from offset 0 to bytesUsed, so damage
    // elsewhere in the SystemArea is not put down to the directory.
    disk.directoryDamagedStatuses = systemRead.DamageIn(0, directory.bytesUsed).statuses;
}

bool ListDisks(D88& image, const std::string& imagePath, std::uint8_t* systemArea,
               NameEncoding encoding, bool catalogued) {
    if (image.DiskCount() == 0) {
        report::Line("no disks in " + imagePath);
        return true;
    }
    report::Line("disk name             media protected TEVI-DOS");
    bool allRead = true;
    // A report that can no longer be written ends the loop, and the disks after that point are not
    // entered in the catalogue either. The result still speaks only of headers.
    for (int index = 0; index < image.DiskCount() && !console::ReportFailed(); ++index) {
        const bool selected = image.SelectDisk(index);
        // Made before the check, so that the error line and the catalogue give the same text for
        // an unreadable header.
        catalogue::DiskEntry disk = DiskEntryOf(image, imagePath, index, selected, encoding);
        if (!selected) {
            report::Error(disk.error);
            // One bad header makes the result false but does not keep the remaining disks from
            // being listed.
            allRead = false;
            if (catalogued) catalogue::WriteDisk(disk);
            continue;
        }
        // Each disk overwrites the buffer, so whatever is wanted from it must be read before the
        // next pass.
        const SystemAreaRead systemRead = ReadSystemArea(image, systemArea);
        disk.teviDos = systemRead.teviDos;
        if (report::ShowsListing()) {
            std::FILE* const stream = console::Report();
            std::fprintf(stream, "%4d ", index);
            // Control characters are replaced only in the printed copy; disk.name goes to the
            // catalogue as it was read. The padding keeps the columns after it in line.
            console::PrintPadded(ControlFreeText(disk.name), encoding, D88::kDiskNameLength);
            std::fprintf(stream, " %-5s %-9s %s\n", disk.media.c_str(), YesNo(disk.writeProtected),
                         YesNo(disk.teviDos));
        }
        // The directory is needed for the catalogue alone, so a plain listing does not read it.
        if (!catalogued) continue;
        if (disk.teviDos) {
            AddVolume(disk, tevidos::ReadDirectory(systemArea, systemRead.coverage),
                      systemRead.coverage);
        }
        catalogue::WriteDisk(disk);
    }
    return allRead;
}
