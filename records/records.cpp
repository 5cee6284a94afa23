// The media's names, what the reader's problems mean, and the fan-out of records to several
// outlets.
#include "records/records.h"

#include <cstdio>

namespace records {

// Matches the whole int, not just its low byte, so a value outside the five cases falls through to
// the hexadecimal form.
std::string MediaName(int mediaType) {
    switch (mediaType) {
        case 0x00:
            return "2D";
        case 0x10:
            return "2DD";
        case 0x20:
            return "2HD";
        case 0x30:
            return "1D";
        case 0x40:
            return "1DD";
        default: {
            char hex[8];
            // The mask keeps two digits whatever the int holds: Disk's initial mediaType of -1
            // gives "FFh", where unmasked it would print eight digits and be cut to fit hex.
            std::snprintf(hex, sizeof hex, "%02Xh", static_cast<unsigned>(mediaType) & 0xFFu);
            return hex;
        }
    }
}

// A disk size beyond the file is the one problem that still leaves an image to read; a value added
// to ImageProblem counts as no image unless it is excepted here too.
bool IsNoImage(d88::D88::ImageProblem problem) {
    return problem != d88::D88::ImageProblem::kNone &&
           problem != d88::D88::ImageProblem::kDiskSizeBeyondFile;
}

// Outlets are called in the order given, through pointers that are not owned or checked: each must
// be non-null and outlive this object.
void Outlets::ImageStarts(const std::string& path) {
    for (Outlet* outlet : outlets) outlet->ImageStarts(path);
}

void Outlets::ImageFailed(const ImageFailure& failure) {
    for (Outlet* outlet : outlets) outlet->ImageFailed(failure);
}

void Outlets::ImageOpened(const Image& image) {
    for (Outlet* outlet : outlets) outlet->ImageOpened(image);
}

// Outlet's own version does nothing, so a record added there without a forwarding override here
// would be dropped silently.
void Outlets::ImageSummed(const Image& image) {
    for (Outlet* outlet : outlets) outlet->ImageSummed(image);
}

void Outlets::NoSuchDisk(const Image& image, int disk) {
    for (Outlet* outlet : outlets) outlet->NoSuchDisk(image, disk);
}

void Outlets::DisksStart(const Image& image) {
    for (Outlet* outlet : outlets) outlet->DisksStart(image);
}

void Outlets::DiskListed(const Disk& disk) {
    for (Outlet* outlet : outlets) outlet->DiskListed(disk);
}

void Outlets::DiskWithoutVolume(const Disk& disk) {
    for (Outlet* outlet : outlets) outlet->DiskWithoutVolume(disk);
}

void Outlets::VolumeRefused(const Disk& disk, const Refusal& refusal) {
    for (Outlet* outlet : outlets) outlet->VolumeRefused(disk, refusal);
}

void Outlets::VolumeStarts(const Disk& disk, const Place& place) {
    for (Outlet* outlet : outlets) outlet->VolumeStarts(disk, place);
}

// Every outlet gets the same File, whose bytes are only borrowed, so one that needs them after the
// call must copy them.
void Outlets::FileStarts(const File& file) {
    for (Outlet* outlet : outlets) outlet->FileStarts(file);
}

void Outlets::FileDone(const File& file, const Outcome& outcome) {
    for (Outlet* outlet : outlets) outlet->FileDone(file, outcome);
}

void Outlets::VolumeEnds(const Disk& disk, const VolumeEnd& end) {
    for (Outlet* outlet : outlets) outlet->VolumeEnds(disk, end);
}

void Outlets::ImageEnds(const std::string& path, const ImageEnd& end) {
    for (Outlet* outlet : outlets) outlet->ImageEnds(path, end);
}

}  // namespace records
