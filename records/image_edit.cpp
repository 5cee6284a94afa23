// Changing an image in memory: its volume read as every run reads it, refused where writing
// would hide damage, the files changed by the volume writer, and the changed sectors written
// by the D88 writer into a copy of the image.
#include "records/image_edit.h"

#include <algorithm>
#include <utility>

#include "d88/d88_layout.h"
#include "d88/d88_writer.h"
#include "records/messages.h"
#include "records/records.h"
#include "records/selection.h"
#include "tevidos/area_reader.h"
#include "tevidos/area_writer.h"
#include "tevidos/stored_name.h"

namespace records {

namespace image_edit {
namespace {

using tevidos::kDataAreaSize;
using tevidos::kSystemAreaSize;

// The disk a new image holds: a 2HD disk of 77 cylinders, two heads, 9 sectors of 1,024
// bytes.
constexpr d88::D88Writer::Geometry k2HD{154, tevidos::kSectorsPerTrack, tevidos::kSizeCode,
                                        d88::layout::kMedia2HD};

// True when an area was read whole, from sectors without damage.
bool WholeAndSound(const tevidos::AreaCoverage& coverage, std::size_t length) {
    return coverage.BytesRead(0, length) == length && coverage.DamageIn(0, length).bytes == 0;
}

// Reads the volume of the selected disk: its SystemArea into system, its DataArea as
// readData() reads it, which returns which bytes came from the disk; why it cannot be
// changed, if it cannot.
template <typename ReadData>
std::optional<std::string> ReadVolume(d88::D88& disk, std::uint8_t* system, ReadData readData,
                                      tevidos::Directory& directory) {
    const tevidos::SystemAreaRead systemRead = tevidos::ReadSystemArea(disk, system);
    if (!systemRead.teviDos) return NoVolumeToChangeText();
    const tevidos::AreaCoverage data = readData();
    // Writing over such sectors would spread what they lack, or hide that they lack it.
    if (!WholeAndSound(systemRead.coverage, kSystemAreaSize)) {
        return AreaUnsoundText(true);
    }
    if (!WholeAndSound(data, kDataAreaSize)) {
        return AreaUnsoundText(false);
    }
    directory = tevidos::ReadDirectory(system, systemRead.coverage);
    if (!directory.complete || directory.bytesUsed == tevidos::kDirectoryOffset ||
        system[directory.bytesUsed - tevidos::kRecordSize] != tevidos::kEndMarker) {
        return DirectoryWithoutEndText();
    }
    if (!directory.entries.empty() && directory.entries.back().End() > kDataAreaSize) {
        return FilesPastDataAreaText();
    }
    return std::nullopt;
}

// Reads the volume of the selected disk into areas; why it cannot be changed, if it cannot.
std::optional<std::string> ReadVolume(d88::D88& disk, Areas& areas, tevidos::Directory& directory) {
    return ReadVolume(
        disk, areas.system.data(),
        [&] {
            return tevidos::ReadArea(disk, tevidos::kDataAreaStart, areas.data.data(),
                                     kDataAreaSize);
        },
        directory);
}

// The record name for a name given; why not, as an error line says it, when it has none.
std::optional<tevidos::StoredName> StoredNameOf(const std::string& name,
                                                tevidos::NameEncoding encoding,
                                                std::string& problem) {
    const tevidos::NameStored stored = tevidos::StoreName(name, encoding);
    if (!stored.stored) problem = NameNotStoredText(name, stored.problem);
    return stored.stored;
}

// The places of the files of directory that selection takes.
std::vector<std::size_t> Taken(const tevidos::Directory& directory, Selection& selection) {
    std::vector<std::size_t> taken;
    for (std::size_t index = 0; index < directory.entries.size(); ++index) {
        if (selection.Takes(directory.entries[index])) taken.push_back(index);
    }
    return taken;
}

// The change request asks for, made to the volume of edit's plan, whose directory (names
// read in the request's encoding) is directory; why it cannot be made, if it cannot.
class VolumeChange {
  public:
    VolumeChange(Request& asked, Edit& made) : request(asked), edit(made) {}

    std::optional<std::string> Make(const tevidos::Directory& directory) {
        switch (request.kind) {
            case Kind::kCreate:
            case Kind::kAppend:
                return Add();
            case Kind::kDelete:
                return Delete(directory);
            case Kind::kRename:
                return Rename(directory);
        }
        return std::nullopt;
    }

  private:
    std::optional<std::string> Add() {
        for (NewFile& added : request.files) {
            std::string problem;
            const std::optional<tevidos::StoredName> name =
                StoredNameOf(added.name, request.encoding, problem);
            if (!name) return problem;
            const std::string listed = Listed(*name);
            const std::size_t size = added.bytes.size();
            tevidos::VolumeFile file;
            file.name = *name;
            file.bytes = std::move(added.bytes);
            switch (tevidos::AddFile(edit.plan.volume, std::move(file), request.keepOld)) {
                case tevidos::Added::kAdded:
                    Say(AddedText(listed, size));
                    break;
                case tevidos::Added::kReplaced:
                    Say(ReplacedFileText(listed, size));
                    break;
                case tevidos::Added::kKept:
                    edit.lines.push_back(KeptOnDiskText(listed));
                    break;
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> Delete(const tevidos::Directory& directory) {
        std::vector<std::string> patterns = request.patterns;
        patterns.insert(patterns.end(), request.names.begin(), request.names.end());
        Selection selection(request.extension, patterns, request.encoding);
        const std::vector<std::size_t> taken = Taken(directory, selection);
        const std::vector<std::string> unmatched = selection.Unmatched();
        if (!unmatched.empty()) return NothingDeletedText(unmatched.front());
        std::vector<tevidos::VolumeFile>& files = edit.plan.volume.files;
        // From the last, so that the places still to go stay where they were.
        for (auto index = taken.rbegin(); index != taken.rend(); ++index) {
            files.erase(files.begin() + static_cast<long>(*index));
        }
        for (const std::size_t index : taken) {
            Say(DeletedText(tevidos::OutputName(directory.entries[index])));
        }
        return std::nullopt;
    }

    std::optional<std::string> Rename(const tevidos::Directory& directory) {
        const std::string& old = request.names.at(0);
        const std::string& now = request.names.at(1);
        Selection selection(std::nullopt, {old}, request.encoding);
        const std::vector<std::size_t> taken = Taken(directory, selection);
        if (taken.size() != 1) {
            return taken.empty() ? UnmatchedText(old) : SeveralMatchText(old, taken.size());
        }
        std::string problem;
        const std::optional<tevidos::StoredName> name =
            StoredNameOf(now, request.encoding, problem);
        if (!name) return problem;
        const std::optional<std::size_t> holder = edit.plan.volume.Find(*name);
        if (holder && *holder != taken[0]) {
            return NameTakenOnDiskText(old, now);
        }
        tevidos::StoredName& held = edit.plan.volume.files[taken[0]].name;
        if (held.name == name->name && held.extension == name->extension) {
            // Its record holds these bytes already: the image is left as it is.
            edit.lines.push_back(
                NamedSoAlreadyText(tevidos::OutputName(directory.entries[taken[0]])));
            return std::nullopt;
        }
        held = *name;
        Say(RenamedText(tevidos::OutputName(directory.entries[taken[0]]), Listed(*name)));
        return std::nullopt;
    }

    // A line for a change made.
    void Say(std::string line) {
        edit.lines.push_back(std::move(line));
        edit.changed = true;
    }

    std::string Listed(const tevidos::StoredName& name) const {
        return name.Listed(request.encoding);
    }

    Request& request;  // its files are taken into the volume
    Edit& edit;
};

// Makes the change to the volume of disk, whose areas the plan holds (and its image the old
// one), and writes the changed sectors into the plan's image.
void Compose(const std::string& imageName, d88::D88& disk, const tevidos::Directory& directory,
             Request& request, Edit& edit) {
    Plan& plan = edit.plan;
    // The files are taken out of the areas before the areas are laid out anew over them.
    plan.volume = tevidos::Volume::Of(plan.areas.system.data(), plan.areas.data.data(), directory);
    edit.refusal = VolumeChange(request, edit).Make(directory);
    if (edit.refusal) return;
    const std::string limit = plan.volume.LimitProblem();
    if (!limit.empty()) {
        edit.refusal = CannotWriteText(imageName, limit);
        return;
    }
    plan.volume.Compose(plan.areas.system.data(), plan.areas.data.data());
    d88::D88Writer writer(disk, plan.image);
    if (!tevidos::WriteArea(disk, writer, tevidos::kSystemAreaStart, plan.areas.system.data(),
                            kSystemAreaSize) ||
        !tevidos::WriteArea(disk, writer, tevidos::kDataAreaStart, plan.areas.data.data(),
                            kDataAreaSize)) {
        edit.refusal = UnwritableSectorRefusal(imageName);
    }
}

}  // namespace

std::string Edit::RecordsLine() const {
    return RecordsText(plan.volume.files.size(), tevidos::kMaxFiles,
                       kDataAreaSize - plan.volume.UsedBytes());
}

Edit Create(const std::string& imageName, Request request) {
    Edit edit;
    const tevidos::DiskNameStored label = tevidos::StoreDiskName(request.label, request.encoding);
    if (!label.stored) {
        edit.refusal = DiskNameNotStoredText(request.label, label.problem);
        return edit;
    }
    edit.plan.image = d88::D88Writer::NewDisk(*label.stored, k2HD);
    edit.changed = true;
    d88::D88 disk;
    disk.OpenInPlace(edit.plan.image);
    disk.SelectDisk(0);
    disk.SetSectorRange(tevidos::kFirstSector, tevidos::kLastSector);
    // A new disk's sectors hold zeros, as the plan's areas do.
    tevidos::StartVolume(edit.plan.areas.system.data());
    Compose(imageName, disk, tevidos::Directory{}, request, edit);
    return edit;
}

Edit Change(const std::string& imageName, d88::D88& disk, const std::vector<std::uint8_t>& image,
            Request request) {
    Edit edit;
    // Images are read inside an archive, but none is written back into one.
    if (disk.Problem() == d88::D88::ImageProblem::kZipArchive) {
        edit.refusal = ZipArchiveRefusal(imageName);
        return edit;
    }
    if (disk.Problem() != d88::D88::ImageProblem::kNone) {
        edit.refusal = CannotWriteText(imageName, NotD88ImageText(disk.Problem()));
        return edit;
    }
    edit.plan.disk = request.disk;
    if (!disk.SelectDisk(request.disk)) {
        const int count = disk.DiskCount();
        edit.refusal = NoDiskToChangeText(imageName, request.disk, count);
        return edit;
    }
    const bool writeProtected = disk.WriteProtect() != 0;
    if (writeProtected && !request.ignoreProtection) {
        edit.refusal = WriteProtectedRefusal(imageName, request.disk);
        return edit;
    }
    tevidos::Directory directory;
    if (const std::optional<std::string> problem = ReadVolume(disk, edit.plan.areas, directory)) {
        edit.refusal = DiskProblemRefusal(imageName, request.disk, *problem);
        return edit;
    }
    tevidos::DecodeNames(directory, request.encoding);
    edit.plan.image = image;
    Compose(imageName, disk, directory, request, edit);
    // The disk keeps its mark; the user is told it was written over it.
    if (writeProtected && edit.changed && !edit.refusal) {
        edit.lines.insert(edit.lines.begin(), WrittenOverProtectionText(request.disk));
    }
    return edit;
}

bool ReadsBackAsPlanned(const Plan& plan) {
    d88::D88 disk;
    disk.OpenInPlace(plan.image);
    if (!disk.SelectDisk(plan.disk)) return false;
    tevidos::Directory directory;
    std::vector<std::uint8_t> system(kSystemAreaSize);
    // The data area is compared as it is read, with no copy of it held.
    bool dataAsPlanned = false;
    const auto compareData = [&] {
        return tevidos::CompareArea(disk, tevidos::kDataAreaStart, plan.areas.data.data(),
                                    kDataAreaSize, dataAsPlanned);
    };
    if (ReadVolume(disk, system.data(), compareData, directory)) return false;
    if (system != plan.areas.system || !dataAsPlanned) return false;
    const std::vector<tevidos::VolumeFile>& files = plan.volume.files;
    if (directory.entries.size() != files.size()) return false;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const tevidos::DirEntry& entry = directory.entries[index];
        const std::vector<std::uint8_t>& bytes = files[index].bytes;
        if (entry.size != bytes.size() || entry.storedName != files[index].name.name ||
            entry.storedExtension != files[index].name.extension ||
            !std::equal(bytes.begin(), bytes.end(),
                        plan.areas.data.begin() + static_cast<long>(entry.start))) {
            return false;
        }
    }
    return true;
}

}  // namespace image_edit

}  // namespace records
