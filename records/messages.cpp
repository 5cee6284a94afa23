// The words of the errors, warnings and notes that every outlet and the page share.
#include "records/messages.h"

namespace records {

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

std::string NotD88ImageText(D88::ImageProblem problem) {
    return "not a D88 image: " + ProblemText(problem);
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

std::string NotTeviDosText() { return "not TEVI-DOS format"; }

std::string NoVolumeText(const Disk& disk) {
    switch (disk.noVolume.value_or(NoVolume::kNoSignature)) {
        case NoVolume::kHeaderUnread:
            return HeaderFailureText(disk);
        case NoVolume::kNoSignature:
            return NotTeviDosText();
        case NoVolume::kSystemUnread:
            return "its system sectors are missing";
    }
    return {};
}

std::string HoldsNoImageText(const std::string& path) {
    return path + " holds no image (.d88, .d77, .88d)";
}

std::string FolderUsedText(const std::string& folder, const std::string& other) {
    return "its folder " + folder + " is already used by " + other;
}

std::string InsideArchiveRefusal(const std::string& path) {
    return "Can't write " + path + ": it is inside an archive; take the image out of it first";
}

}  // namespace records
