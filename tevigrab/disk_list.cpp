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
            std::snprintf(hex, sizeof hex, "%02Xh", static_cast<unsigned>(mediaType) & 0xFFu);
            return hex;
        }
    }
}

namespace {

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

}  // namespace

bool ListDisks(D88& image, const std::string& imagePath, std::uint8_t* systemArea,
               NameEncoding encoding, bool catalogued) {
    if (image.DiskCount() == 0) {
        report::Line("no disks in " + imagePath);
        return true;
    }
    report::Line("disk name             media protected TEVI-DOS");
    bool allRead = true;
    for (int index = 0; index < image.DiskCount() && !console::ReportFailed(); ++index) {
        catalogue::DiskEntry disk{imagePath, index, {}, {}, false, false, std::nullopt, {}, {}};
        if (!image.SelectDisk(index)) {
            const std::string error = "Can't read the header of disk " + std::to_string(index);
            report::Error(error);
            allRead = false;
            disk.error = error;
            if (catalogued) catalogue::WriteDisk(disk);
            continue;
        }
        disk.name = NameText(image.DiskName(), encoding);
        disk.media = MediaName(image.MediaType());
        disk.writeProtected = image.WriteProtect() != 0;
        const SystemAreaRead systemRead = ReadSystemArea(image, systemArea);
        disk.teviDos = systemRead.teviDos;
        if (report::ShowsListing()) {
            std::FILE* const stream = console::Report();
            std::fprintf(stream, "%4d ", index);
            console::PrintPadded(ControlFreeText(disk.name), encoding, D88::kDiskNameLength);
            std::fprintf(stream, " %-5s %-9s %s\n", disk.media.c_str(), YesNo(disk.writeProtected),
                         YesNo(disk.teviDos));
        }
        if (!catalogued) continue;
        if (disk.teviDos) {
            const tevidos::Directory directory =
                tevidos::ReadDirectory(systemArea, systemRead.coverage);
            disk.directoryComplete = directory.complete;
            disk.directoryDamagedStatuses =
                systemRead.coverage.DamageIn(0, directory.bytesUsed).statuses;
        }
        catalogue::WriteDisk(disk);
    }
    return allRead;
}
