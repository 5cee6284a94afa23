// Each image of a run: opened, its disks chosen, each TEVI-DOS volume given its folder and
// extracted; the run's summary.
#include "image_run.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "area_reader.h"
#include "catalogue.h"
#include "checksums.h"
#include "d88.h"
#include "disk_list.h"
#include "output_folder.h"
#include "report.h"
#include "tevidos.h"
#include "volume_extraction.h"
#include "work_buffer.h"

namespace {

// The line of an image that could not be opened, after "error: ".
std::string OpenErrorText(const std::string& path, const ImageOpenError& error) {
    if (error.tooLongForMemory) {
        return path + ": an image read from a pipe may be at most " +
               std::to_string(ImageFile::kMaxStreamedImage / (1024 * 1024)) + " MiB";
    }
    return "Can't open " + path + ": " + DescribeSystemError(error.error);
}

// The line of a folder that could not be opened or made, after "error: ".
std::string FolderErrorText(const std::string& path, const OpenedFolder& opened) {
    return std::string(opened.making ? "Can't create directory " : "Can't open directory ") +
           (path.empty() ? "." : path) + ": " + DescribeSystemError(opened.error);
}

// The folder an image goes into with -x: its file name less its last extension; a name
// without one, with ".files" added.
std::string FolderNameOf(const std::string& imagePath) {
    const std::string name = imagePath.substr(OutputFolder::NameStart(imagePath));
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name + ".files" : name.substr(0, dot);
}

// The folder the image lies in, as its path names it (Explorer gives full paths): empty for
// the current directory.
std::string FolderOfImage(const std::string& imagePath) {
    std::size_t end = OutputFolder::NameStart(imagePath);
    const bool separator = end > 0 && (imagePath[end - 1] == '/' || imagePath[end - 1] == '\\');
    // The separator before the name goes, but for a root's own ("/", "C:\\").
    if (separator && end > 1 && imagePath[end - 2] != ':') --end;
    return imagePath.substr(0, end);
}

// "1 image", "2 images".
std::string Counted(int count, const char* one, const char* several) {
    return std::to_string(count) + " " + (count == 1 ? one : several);
}

// The checksums of every byte of the open image.
Checksums ChecksumsOfImage(D88& image) {
    // Larger than the image file's window, so that each read goes straight into it.
    constexpr std::size_t kChunk = 256 * 1024;
    std::vector<std::uint8_t> chunk(kChunk);
    ChecksumStream stream;
    for (std::int64_t at = 0;;) {
        const std::size_t got = image.ReadImage(at, chunk.data(), chunk.size());
        if (got == 0) break;
        stream.Add(chunk.data(), got);
        at += static_cast<std::int64_t>(got);
    }
    return stream.Finish();
}

class ImageRun {
  public:
    ImageRun(const Options& asked, std::uint8_t* systemBuffer, std::uint8_t* dataBuffer,
             Tally& counts)
        : options(asked), system(systemBuffer), data(dataBuffer), tally(counts) {}

    // Reads the image at path as the options ask; returns its exit status.
    ExitStatus Run(const std::string& path) {
        D88 image;
        // With -x every image's report begins after a blank line; else the line follows
        // the open, as it always has.
        if (options.each) report::Line("");
        if (!image.Open(path.c_str())) {
            const std::string error = OpenErrorText(path, image.OpenError());
            report::Error(error);
            if (options.catalogue) catalogue::WriteImageError(path, error);
            return kExitStopped;
        }
        if (!options.each) report::Line("");
        if (options.catalogue) {
            catalogue::WriteImage(
                {path, image.ImageLength(), ChecksumsOfImage(image), image.DiskCount()});
        }
        if (options.listDisks) {
            return ListDisks(image, path, system, options.names, options.catalogue)
                       ? kExitSuccess
                       : kExitIncomplete;
        }
        return ExtractVolumes(image, path);
    }

  private:
    ExitStatus ExtractVolumes(D88& image, const std::string& path) {
        const int count = image.DiskCount();
        std::vector<int> disks;
        if (options.disk) {
            if (*options.disk >= count) {
                report::Error("no disk " + std::to_string(*options.disk) + " in " + path);
                return kExitStopped;
            }
            disks = {*options.disk};
        } else if (options.each) {
            for (int disk = 0; disk < count; ++disk) disks.push_back(disk);
        } else {
            // Without the option a missing disk 0 reads as no volume, as it always has.
            disks = {0};
        }
        // Several disks each go into a folder of their own inside the image's.
        const bool several = options.each && !options.disk && count > 1;
        ExitStatus status = kExitSuccess;
        int volumes = 0;
        for (std::size_t i = 0; i < disks.size(); ++i) {
            if (i > 0) report::Line("");
            const int disk = disks[i];
            const bool selected = image.SelectDisk(disk);
            const SystemAreaRead systemRead = ReadSystemArea(image, system);
            if (!selected || !systemRead.teviDos) {
                if (options.catalogue && disk < count) {
                    catalogue::WriteDisk(DiskEntryOf(image, path, disk, selected, options.names));
                }
                if (several) {
                    report::Line(path + " disk " + std::to_string(disk) + ": not TEVI-DOS format");
                    continue;
                }
                report::Error(options.each ? path + ": not TEVI-DOS format"
                                           : "not TEVI-DOS format");
                return kExitStopped;
            }
            const std::string folderPath = FolderFor(path, disk, several);
            std::unique_ptr<OutputFolder> folder;
            if (!options.listOnly && !options.toStandardOutput) {
                OpenedFolder opened = OutputFolder::Open(folderPath, true);
                if (!opened.folder) {
                    report::Error(FolderErrorText(folderPath, opened));
                    return kExitStopped;
                }
                folder = std::move(opened.folder);
                folder->Protect(image.ImageIdentity());
            }
            if (options.each)
                report::Line(VolumeLine(path, disk, several, folder ? folderPath : ""));
            const VolumeSource source{image, path, disk, system, systemRead, data};
            status =
                std::max(status, ExtractVolume(source, {folder.get(), folderPath}, options, tally));
            ++volumes;
        }
        if (volumes == 0) {
            report::Error(path + (disks.empty() ? ": not TEVI-DOS format"
                                                : ": no disk holds a TEVI-DOS volume"));
            return kExitStopped;
        }
        return status;
    }

    // The folder a volume goes into: the one the options name, or with -x the image's own,
    // made beside the image when started from Explorer, and the disk's inside it when
    // there are several.
    std::string FolderFor(const std::string& path, int disk, bool several) const {
        if (!options.each) return options.directory;
        const std::string base = options.besideImage ? FolderOfImage(path) : options.directory;
        const std::string folder = OutputFolder::PathInside(base, FolderNameOf(path));
        return several ? OutputFolder::PathInside(folder, "disk" + std::to_string(disk)) : folder;
    }

    // The line that begins a volume's listing with -x.
    std::string VolumeLine(const std::string& path, int disk, bool several,
                           const std::string& folderPath) const {
        std::string line = (folderPath.empty() ? "Listing " : "Extracting ") + path;
        if (several) line += " disk " + std::to_string(disk);
        if (!folderPath.empty()) line += " into " + folderPath;
        return line;
    }

    const Options& options;
    std::uint8_t* system;
    std::uint8_t* data;
    Tally& tally;
};

}  // namespace

ImagesResult RunImages(const Options& options) {
    const WorkBuffer data = AllocateZeroed(tevidos::kDataBufferSize);
    const WorkBuffer system = data ? AllocateZeroed(tevidos::kSystemAreaSize) : WorkBuffer();
    if (!system) {
        report::Error("Can't allocate memory");
        return {kExitStopped, false};
    }
    Tally tally;
    ImageRun run(options, system.get(), data.get(), tally);
    ExitStatus status = kExitSuccess;
    for (const std::string& path : options.images) status = std::max(status, run.Run(path));
    if (options.images.size() > 1 && !options.listDisks) {
        const int images = static_cast<int>(options.images.size());
        report::Line("");
        report::Line(Counted(images, "image", "images") + ", " +
                     Counted(tally.volumes, "volume", "volumes") + ", " +
                     Counted(tally.written, "file written", "files written") + ", " +
                     std::to_string(tally.keptUnchanged) + " kept unchanged, " +
                     Counted(report::Errors(), "failure", "failures"));
    }
    return {status, tally.namesWithHighBytes};
}
