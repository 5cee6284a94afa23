// The records' texts, and the fan-out of records to several outlets.
#include "records/records.h"

#include <cstdio>

namespace records {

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
            std::snprintf(hex, sizeof hex, "%02Xh", static_cast<unsigned>(mediaType) & 0xFFu);
            return hex;
        }
    }
}

std::string ProblemText(D88::ImageProblem problem) {
    switch (problem) {
        case D88::ImageProblem::kNone:
            break;
        case D88::ImageProblem::kEmpty:
            return "empty file";
        case D88::ImageProblem::kShorterThanHeader:
            return "shorter than a disk header";
        case D88::ImageProblem::kZipArchive:
            return "a zip archive";
        case D88::ImageProblem::kJpegImage:
            return "a JPEG image";
        case D88::ImageProblem::kPngImage:
            return "a PNG image";
        case D88::ImageProblem::kDiskSizeBeyondFile:
            return "the disk size field is larger than the file";
    }
    return {};
}

std::string BytesLeftAsideText() {
    return "what follows its gzip data is no gzip data, and was left aside";
}

std::string FailureText(const ImageFailure& failure) {
    if (!failure.unpacking.empty()) return failure.unpacking;
    const std::string mebibytes =
        std::to_string(ImageFile::kMaxStreamedImage / (1024 * 1024)) + " MiB";
    if (failure.error.tooLongForMemory && failure.error.compressed) {
        return failure.path + ": an image compressed with gzip may be at most " + mebibytes +
               " unpacked";
    }
    if (failure.error.tooLongForMemory) {
        return failure.path + ": an image read from a pipe may be at most " + mebibytes;
    }
    if (failure.error.notRegularFile) {
        return "Can't open " + failure.path + ": it is not a regular file";
    }
    if (failure.error.reading) {
        return "Can't read " + failure.path + ": " + DescribeSystemError(failure.error.error);
    }
    if (failure.error.damagedCompression) {
        return "Can't open " + failure.path + ": its gzip data is damaged or cut short";
    }
    return "Can't open " + failure.path + ": " + DescribeSystemError(failure.error.error);
}

std::string HeaderFailureText(const Disk& disk) {
    return "Can't read the header of disk " + std::to_string(disk.index) +
           (disk.readError ? ": " + DescribeSystemError(disk.readError) : "");
}

bool IsNoImage(D88::ImageProblem problem) {
    return problem != D88::ImageProblem::kNone && problem != D88::ImageProblem::kDiskSizeBeyondFile;
}

std::string ReadFailureText(const Disk& disk, SystemError error) {
    return "Can't read " + disk.image +
           (disk.diskCount > 1 ? " disk " + std::to_string(disk.index) : "") + ": " +
           DescribeSystemError(error);
}

std::string FailureText(const Outcome& outcome, const std::string& name) {
    switch (outcome.failure) {
        case Failure::kNone:
            break;
        case Failure::kCreate:
            return "Can't create " + name + ": " + outcome.reason;
        case Failure::kWrite:
            return "Can't write " + name + ": " + outcome.reason;
        case Failure::kStandardOutput:
            return "Can't write " + name + " to the standard output: " + outcome.reason;
    }
    return {};
}

void Outlets::ImageStarts(const std::string& path) {
    for (Outlet* outlet : outlets) outlet->ImageStarts(path);
}

void Outlets::ImageFailed(const ImageFailure& failure) {
    for (Outlet* outlet : outlets) outlet->ImageFailed(failure);
}

void Outlets::ImageOpened(const Image& image) {
    for (Outlet* outlet : outlets) outlet->ImageOpened(image);
}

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
