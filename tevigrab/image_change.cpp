// Changing an image: its volume read as every run reads it, refused where writing would hide
// damage, the files changed by the volume writer, the changed sectors written by the D88
// writer into a copy of the image, and that copy put in the image's place by the output
// folder once it reads back as planned.
#include "image_change.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "area_reader.h"
#include "area_writer.h"
#include "d88.h"
#include "d88_layout.h"
#include "d88_writer.h"
#include "destinations.h"
#include "output_folder.h"
#include "paths.h"
#include "records.h"
#include "selection.h"
#include "stored_name.h"
#include "tevidos.h"
#include "unfinished_file.h"
#include "volume_writer.h"

namespace {

using tevidos::kDataAreaSize;
using tevidos::kSystemAreaSize;

// The disk --create makes: a 2HD disk of 77 cylinders, two heads, 9 sectors of 1,024 bytes.
constexpr D88Writer::Geometry k2HD{154, tevidos::kSectorsPerTrack, tevidos::kSizeCode,
                                   d88_layout::kMedia2HD};

// Why a change was refused or failed, for its error line, and its status.
struct Failure {
    std::string text;
    ExitStatus status = kExitStopped;
};

// A volume's two areas as a disk holds them.
struct Areas {
    std::vector<std::uint8_t> system = std::vector<std::uint8_t>(kSystemAreaSize);
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(kDataAreaSize);
};

// What the new image must hold, to be checked once it is read back.
struct Plan {
    std::vector<std::uint8_t> image;  // the whole file
    int disk = 0;
    Areas areas;             // the volume's areas as its disk must give them
    tevidos::Volume volume;  // its files, in order
};

// True when an area was read whole, from sectors without damage.
bool WholeAndSound(const tevidos::AreaCoverage& coverage, std::size_t length) {
    return coverage.BytesRead(0, length) == length && coverage.DamageIn(0, length).bytes == 0;
}

// Reads the volume of the selected disk into areas; why it cannot be changed, if it cannot.
std::optional<std::string> ReadVolume(D88& disk, Areas& areas, tevidos::Directory& directory) {
    const SystemAreaRead system = ReadSystemArea(disk, areas.system.data());
    if (!system.teviDos) return "it holds no TEVI-DOS volume";
    const tevidos::AreaCoverage data =
        ReadArea(disk, tevidos::kDataAreaStart, areas.data.data(), kDataAreaSize);
    // Writing over such sectors would spread what they lack, or hide that they lack it.
    if (!WholeAndSound(system.coverage, kSystemAreaSize)) {
        return "sectors of its system area are missing, short or damaged";
    }
    if (!WholeAndSound(data, kDataAreaSize)) {
        return "sectors of its data area are missing, short or damaged";
    }
    directory = tevidos::ReadDirectory(areas.system.data(), system.coverage);
    if (!directory.complete || directory.bytesUsed == tevidos::kDirectoryOffset ||
        areas.system[directory.bytesUsed - tevidos::kRecordSize] != tevidos::kEndMarker) {
        return "its directory has no end";
    }
    if (!directory.entries.empty() && directory.entries.back().End() > kDataAreaSize) {
        return "its files reach past the end of its data area";
    }
    return std::nullopt;
}

// True when readBack is the planned image exactly, and its disk, read as every run reads
// it, holds the planned volume: its areas (read into areas), its directory and every file's
// bytes.
bool ReadsBackAsPlanned(const std::vector<std::uint8_t>& readBack, const Plan& plan, Areas& areas) {
    if (readBack != plan.image) return false;
    D88 disk;
    disk.Open(readBack);
    if (!disk.SelectDisk(plan.disk)) return false;
    tevidos::Directory directory;
    if (ReadVolume(disk, areas, directory)) return false;
    if (areas.system != plan.areas.system || areas.data != plan.areas.data) return false;
    const std::vector<tevidos::VolumeFile>& files = plan.volume.files;
    if (directory.entries.size() != files.size()) return false;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const tevidos::DirEntry& entry = directory.entries[index];
        const std::vector<std::uint8_t>& bytes = files[index].bytes;
        if (entry.size != bytes.size() || entry.storedName != files[index].name.name ||
            entry.storedExtension != files[index].name.extension ||
            !std::equal(bytes.begin(), bytes.end(),
                        areas.data.begin() + static_cast<long>(entry.start))) {
            return false;
        }
    }
    return true;
}

// The bytes of the host file at path, or why they cannot be had.
std::optional<std::vector<std::uint8_t>> ReadHostFile(const std::string& path,
                                                      std::string& problem) {
    ImageFile::Opened opened = ImageFile::Open(path.c_str(), {}, {}, false);
    if (!opened.file) {
        problem = "Can't open " + path + ": " + DescribeSystemError(opened.error.error);
        return std::nullopt;
    }
    const std::int64_t length = opened.file->Length();
    // More than any file a disk holds is refused by its size alone, unread.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(length, tevidos::kMaxFileSize + 1));
    std::vector<std::uint8_t> bytes(wanted);
    if (opened.file->ReadShared(0, bytes.data(), wanted) != wanted) {
        problem = "Can't read " + path;
        return std::nullopt;
    }
    if (length > tevidos::kMaxFileSize) {
        problem = path + " has " + std::to_string(length) + " bytes, where a file holds at most " +
                  std::to_string(tevidos::kMaxFileSize) + " (FFFFFFh)";
        return std::nullopt;
    }
    return bytes;
}

// The record name for a name given: why not, as an error line, when it has none.
std::optional<tevidos::StoredName> StoredNameOf(const std::string& name, NameEncoding encoding,
                                                std::string& problem) {
    const tevidos::NameStored stored = tevidos::StoreName(name, encoding);
    if (!stored.stored) problem = "the name " + name + " " + stored.problem;
    return stored.stored;
}

// One operand of --create or --append: a host file, and the name it takes on the disk: the
// file's own, or the one after "::" (FILE::NAME.EXT, as mcopy is given ::NAME).
struct Operand {
    std::string path;
    std::string diskName;
};

Operand OperandOf(const std::string& text) {
    const std::size_t marker = text.rfind("::");
    if (marker != std::string::npos && marker > 0) {
        return {text.substr(0, marker), text.substr(marker + 2)};
    }
    return {text, text.substr(NameStart(text))};
}

// The change the options ask for, made to volume; the lines that say what became of each
// file, or why the change cannot be made.
class VolumeChange {
  public:
    VolumeChange(const Options& asked, tevidos::Volume& changed)
        : options(asked), volume(changed) {}

    std::optional<Failure> Make(const tevidos::Directory& directory) {
        switch (options.change) {
            case ImageChange::kCreate:
            case ImageChange::kAppend:
                return Add();
            case ImageChange::kDelete:
                return Delete(directory);
            case ImageChange::kRename:
                return Rename(directory);
            case ImageChange::kNone:
                break;
        }
        return std::nullopt;
    }

    const std::vector<std::string>& Lines() const { return lines; }
    bool Changed() const { return madeChange; }

  private:
    std::optional<Failure> Add() {
        for (const std::string& text : options.changeOperands) {
            const Operand operand = OperandOf(text);
            std::string problem;
            const std::optional<tevidos::StoredName> name =
                StoredNameOf(operand.diskName, options.nameEncoding, problem);
            if (!name) return Failure{problem};
            std::optional<std::vector<std::uint8_t>> bytes = ReadHostFile(operand.path, problem);
            if (!bytes) return Failure{problem};
            const std::string listed = Listed(*name);
            const std::size_t size = bytes->size();
            tevidos::VolumeFile file;
            file.name = *name;
            file.bytes = std::move(*bytes);
            switch (tevidos::AddFile(volume, std::move(file), options.keepOld)) {
                case tevidos::Added::kAdded:
                    lines.push_back("added " + listed + " (" + std::to_string(size) + ")");
                    madeChange = true;
                    break;
                case tevidos::Added::kReplaced:
                    lines.push_back("replaced " + listed + " (" + std::to_string(size) + ")");
                    madeChange = true;
                    break;
                case tevidos::Added::kKept:
                    lines.push_back("kept " + listed + ": the disk holds a file of that name (-k)");
                    break;
            }
        }
        return std::nullopt;
    }

    std::optional<Failure> Delete(const tevidos::Directory& directory) {
        std::vector<std::string> patterns = options.patterns;
        patterns.insert(patterns.end(), options.changeOperands.begin(),
                        options.changeOperands.end());
        Selection selection(options.extension, patterns, options.nameEncoding);
        std::vector<std::size_t> taken;
        for (std::size_t index = 0; index < directory.entries.size(); ++index) {
            if (selection.Takes(directory.entries[index])) taken.push_back(index);
        }
        const std::vector<std::string> unmatched = selection.Unmatched();
        if (!unmatched.empty()) {
            return Failure{"no file matches " + unmatched.front() + "; nothing was deleted"};
        }
        // From the last, so that the places still to go stay where they were.
        for (auto index = taken.rbegin(); index != taken.rend(); ++index) {
            volume.files.erase(volume.files.begin() + static_cast<long>(*index));
        }
        for (const std::size_t index : taken) {
            lines.push_back("deleted " + tevidos::OutputName(directory.entries[index]));
        }
        madeChange = !taken.empty();
        return std::nullopt;
    }

    std::optional<Failure> Rename(const tevidos::Directory& directory) {
        const std::string& old = options.changeOperands[0];
        const std::string& now = options.changeOperands[1];
        Selection selection(std::nullopt, {old}, options.nameEncoding);
        std::vector<std::size_t> taken;
        for (std::size_t index = 0; index < directory.entries.size(); ++index) {
            if (selection.Takes(directory.entries[index])) taken.push_back(index);
        }
        if (taken.size() != 1) {
            return Failure{taken.empty() ? "no file matches " + old
                                         : old + " matches " + std::to_string(taken.size()) +
                                               " files; rename one at a time"};
        }
        std::string problem;
        const std::optional<tevidos::StoredName> name =
            StoredNameOf(now, options.nameEncoding, problem);
        if (!name) return Failure{problem};
        const std::optional<std::size_t> holder = volume.Find(*name);
        if (holder && *holder != taken[0]) {
            return Failure{"Can't rename " + old + " to " + now +
                           ": the disk holds a file of that name"};
        }
        volume.files[taken[0]].name = *name;
        lines.push_back("renamed " + tevidos::OutputName(directory.entries[taken[0]]) + " to " +
                        Listed(*name));
        madeChange = true;
        return std::nullopt;
    }

    std::string Listed(const tevidos::StoredName& name) const {
        return name.Listed(options.nameEncoding);
    }

    const Options& options;
    tevidos::Volume& volume;
    std::vector<std::string> lines;
    bool madeChange = false;
};

// An image and the change to it, from the first look to the line that sums it up.
class ImageChangeRun {
  public:
    ImageChangeRun(const Options& asked, const report::Style& shown)
        : options(asked), style(shown), path(asked.images.front()) {}

    ExitStatus Run() {
        // A signal that ends the run removes the new image's file and says so.
        unfinished_file::Hooks hooks;
        hooks.interrupted = [](const std::vector<unfinished_file::NotWritten>& notWritten) {
            report::WriteInterrupted(notWritten, NameEncoding::kStored);
        };
        hooks.waiting = report::WriteWaiting;
        unfinished_file::Install(std::move(hooks));
        const std::optional<Failure> failure = Make();
        if (failure) {
            report::WriteError(style, failure->text);
            return failure->status;
        }
        return status;
    }

  private:
    std::optional<Failure> Make() {
        if (path == "-") {
            return Failure{"Can't write -: an image from standard input cannot be changed"};
        }
        const std::size_t nameAt = NameStart(path);
        std::string folderPath = path.substr(0, nameAt);
        // "disks/" names the folder "disks"; "/" alone stays the root.
        while (folderPath.size() > 1 && IsPathSeparator(folderPath.back())) folderPath.pop_back();
        const std::string name = path.substr(nameAt);
        OpenedFolder opened = OutputFolder::Open(folderPath, {}, false);
        if (!opened.folder) {
            return Failure{"Can't open directory " + (opened.path.empty() ? "." : opened.path) +
                           ": " + DescribeSystemError(opened.error)};
        }
        folder = std::move(opened.folder);
        // Before the image is read: a run that writes it meanwhile is waited for.
        folder->TakeTurnNow();
        std::optional<Failure> failure =
            options.change == ImageChange::kCreate ? PlanNewImage() : PlanChangedImage();
        if (failure) return failure;
        if (!change->Changed() && options.change != ImageChange::kCreate) {
            WriteLines();
            return std::nullopt;
        }
        const OutputFolder::ReadFile read{identity, oldImage.data(), oldImage.size()};
        const PutResult put = folder->Rewrite(
            name, options.change == ImageChange::kCreate ? nullptr : &read, plan.image.data(),
            plan.image.size(), [this](const std::vector<std::uint8_t>& readBack) {
                return ReadsBackAsPlanned(readBack, plan, old);
            });
        if (put.outcome != PutOutcome::kWritten) {
            const char* verb =
                put.outcome == PutOutcome::kCannotCreate ? "Can't create " : "Can't write ";
            std::string text = verb + path + ": " + ReasonOf(put);
            if (put.left != LeftFile::kNone) {
                text += "; the temporary file " + put.leftName +
                        " could not be removed: " + DescribeSystemError(put.leftError);
            }
            return Failure{text, kExitIncomplete};
        }
        if (options.change == ImageChange::kCreate) report::WriteLine(style, "created " + path);
        WriteLines();
        if (put.left != LeftFile::kNone) {
            // The new image is in place; the old one stays beside it, and says so.
            report::WriteLine(style,
                              "warning: could not remove the old image, left as " + put.leftName +
                                  ": " + DescribeSystemError(put.leftError),
                              true);
            status = kExitIncomplete;
        }
        return std::nullopt;
    }

    // The new image of --create: an empty volume on a new disk, and the files.
    std::optional<Failure> PlanNewImage() {
        if (ImageFile::Open(path.c_str(), {}, {}, false).file) {
            return Failure{"Can't create " + path +
                           ": it exists already; --append adds files to it"};
        }
        oldImage = D88Writer::NewDisk(options.label, k2HD);
        D88 disk;
        disk.Open(oldImage);
        disk.SelectDisk(0);
        disk.SetSectorRange(tevidos::kFirstSector, tevidos::kLastSector);
        // A new disk's sectors hold zeros, as old does.
        tevidos::StartVolume(plan.areas.system.data());
        return Compose(disk, tevidos::Directory{});
    }

    // The image with the change made to the volume of its chosen disk.
    std::optional<Failure> PlanChangedImage() {
        D88 disk;
        if (!disk.Open(path.c_str())) {
            records::ImageFailure failed;
            failed.path = path;
            failed.error = disk.OpenError();
            return Failure{records::FailureText(failed)};
        }
        if (disk.ImageCompressed()) {
            return Failure{"Can't write " + path +
                           ": it is compressed with gzip; unpack it first (gunzip)"};
        }
        // The run reads the images inside an archive, but writes none back into one.
        if (disk.Problem() == D88::ImageProblem::kZipArchive) {
            return Failure{"Can't write " + path +
                           ": it is a zip archive; take the image out of it first"};
        }
        if (disk.Problem() != D88::ImageProblem::kNone) {
            return Failure{"Can't write " + path +
                           ": not a D88 image: " + records::ProblemText(disk.Problem())};
        }
        identity = disk.ImageIdentity();
        if (!identity.known) return Failure{"Can't write " + path + ": it is no file of its own"};
        oldImage.resize(static_cast<std::size_t>(disk.ImageLength()));
        if (disk.ReadImage(0, oldImage.data(), oldImage.size()) != oldImage.size()) {
            return Failure{"Can't read " + path};
        }
        plan.disk = options.disk.value_or(0);
        // The volume is read through the file, as every run reads it. Should another program
        // change the image in between, the bytes read first no longer match it when the new
        // image replaces it, and it is left alone.
        if (!disk.SelectDisk(plan.disk)) {
            return Failure{path + " has no disk " + std::to_string(plan.disk) + " (it holds " +
                           report::Counted(disk.DiskCount(), "disk", "disks") + ")"};
        }
        const std::string which = "disk " + std::to_string(plan.disk);
        if (disk.WriteProtect() != 0 && !options.ignoreProtection) {
            return Failure{"Can't write " + path + ": " + which +
                           " is write-protected; --ignore-protection writes it all the same"};
        }
        tevidos::Directory directory;
        if (const std::optional<std::string> problem = ReadVolume(disk, old, directory)) {
            return Failure{"Can't write " + path + ": " + which + ": " + *problem};
        }
        plan.areas = old;
        return Compose(disk, directory);
    }

    // Changes the volume of disk, whose areas are old, and lays the plan out.
    std::optional<Failure> Compose(D88& disk, const tevidos::Directory& directory) {
        plan.volume = tevidos::Volume::Of(old.system.data(), old.data.data(), directory);
        change.emplace(options, plan.volume);
        if (std::optional<Failure> refused = change->Make(directory)) return refused;
        const std::string limit = plan.volume.LimitProblem();
        if (!limit.empty()) return Failure{"Can't write " + path + ": " + limit};
        plan.volume.Compose(plan.areas.system.data(), plan.areas.data.data());
        plan.image = oldImage;
        D88Writer writer(disk, plan.image);
        if (!WriteArea(disk, writer, tevidos::kSystemAreaStart, old.system.data(),
                       plan.areas.system.data(), kSystemAreaSize) ||
            !WriteArea(disk, writer, tevidos::kDataAreaStart, old.data.data(),
                       plan.areas.data.data(), kDataAreaSize)) {
            return Failure{"Can't write " + path +
                           ": a sector of the volume cannot take its bytes"};
        }
        return std::nullopt;
    }

    void WriteLines() const {
        for (const std::string& line : change->Lines()) report::WriteLine(style, line);
        report::WriteLine(style, std::to_string(plan.volume.files.size()) + " of " +
                                     std::to_string(tevidos::kMaxFiles) + " records, " +
                                     std::to_string(kDataAreaSize - plan.volume.UsedBytes()) +
                                     " bytes free");
    }

    const Options& options;
    const report::Style& style;
    const std::string path;
    ExitStatus status = kExitSuccess;  // of a change made
    std::unique_ptr<OutputFolder> folder;
    FileIdentity identity;
    std::vector<std::uint8_t> oldImage;
    // The volume's areas as the image held them; once the plan is laid out, those of the
    // new image read back.
    Areas old;
    Plan plan;
    std::optional<VolumeChange> change;
};

}  // namespace

ExitStatus ChangeImage(const Options& options, const report::Style& style) {
    return ImageChangeRun(options, style).Run();
}
