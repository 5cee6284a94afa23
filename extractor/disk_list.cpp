// The --disks listing, from each disk's header and the start of its SystemArea.
#include "disk_list.h"

#include <cstdio>

#include "area_reader.h"
#include "console.h"
#include "file_name.h"

namespace {

// The media type byte as users know it: 2D, 2DD, 2HD, or the byte in hexadecimal.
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
            // The mask keeps the text to two digits and the h, whatever the int's upper bits hold:
            // 0x30 gives 30h, and -1 gives FFh.
            std::snprintf(hex, sizeof hex, "%02Xh", static_cast<unsigned>(mediaType) & 0xFFu);
            return hex;
        }
    }
}

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

}  // namespace

bool PrintDiskList(D88& image, const std::string& imagePath, std::uint8_t* systemArea,
                   NameEncoding encoding) {
    // An image without disks counts as read: the result is true, and no heading is printed.
    if (image.DiskCount() == 0) {
        console::PrintUserText("no disks in " + imagePath + "\n");
        return true;
    }
    std::printf("disk name             media protected TEVI-DOS\n");
    bool allRead = true;
    // Once standard output has failed the list stops early, but allRead stays as it was: the
    // result tells only of disk headers, and failed writes have to be asked for through the
    // console functions.
    for (int index = 0; index < image.DiskCount() && !console::OutputFailed(); ++index) {
        // The calls below take no index and ask about the disk selected here. A header that cannot
        // be read costs only its own line.
        if (!image.SelectDisk(index)) {
            std::printf("error: Can't read the header of disk %d\n", index);
            allRead = false;
            continue;
        }
        const std::string name = ControlFreeText(NameText(image.DiskName(), encoding));
        const std::string media = MediaName(image.MediaType());
        const bool writeProtected = image.WriteProtect() != 0;
        const bool teviDos = ReadSystemArea(image, systemArea).teviDos;
        std::printf("%4d ", index);
        // A width given to printf would count bytes, not the columns a name takes up on the
        // screen.
        console::PrintPadded(name, encoding, D88::kDiskNameLength);
        std::printf(" %-5s %-9s %s\n", media.c_str(), YesNo(writeProtected), YesNo(teviDos));
    }
    return allRead;
}
