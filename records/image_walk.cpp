// The walk over an image: its disks read, the place of every volume's files settled, then
// each volume's files selected and put, every step a record for the outlet.
#include "records/image_walk.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "records/selection.h"
#include "records/sum_aside.h"
#include "tevidos/area_reader.h"
#include "tevidos/file_name.h"

namespace records {
namespace {

// The checksums of every byte of the open image.
Checksums ChecksumsOfImage(const d88::D88& image) {
    // Small enough to stay in the few pages a thread's memory already has.
    constexpr std::size_t kChunk = 64 * 1024;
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

// True when the file went where it was sent with every byte the image has for it, or was
// kept as asked.
bool IsWhole(const File& file, const Outcome& outcome) {
    if (!outcome.left.empty()) return false;
    switch (outcome.result) {
        case Result::kError:
            return false;
        case Result::kKept:
            return outcome.keptAsAsked;
        case Result::kReplaced:
            return true;  // its bytes go nowhere
        case Result::kWritten:
        case Result::kUnchanged:
        case Result::kListed:
            break;
    }
    return !file.damage.Any();
}

// A file the options take from a volume, and the name it is written under.
struct TakenFile {
    const tevidos::DirEntry* entry;
    std::string name;
};

// The files of directory that selection takes, in its order, each with the name it is
// written under.
std::vector<TakenFile> TakenFiles(const tevidos::Directory& directory, Selection& selection) {
    std::vector<TakenFile> taken;
    for (const tevidos::DirEntry& entry : directory.entries) {
        std::string name = tevidos::OutputName(entry);
        if (selection.Takes(entry, name)) taken.push_back({&entry, std::move(name)});
    }
    return taken;
}

// For each file taken, the number of the last one taken of the same name when the files
// go under their names into one folder, which takes only that one's bytes; else its own.
std::vector<int> LastOfTheirNames(const std::vector<TakenFile>& taken, bool named) {
    std::vector<int> lasts;
    for (const TakenFile& file : taken) lasts.push_back(file.entry->number);
    if (!named) return lasts;
    std::vector<std::string> keys;
    std::map<std::string, int> lastByName;
    for (const TakenFile& file : taken) {
        keys.push_back(tevidos::FileNameKey(file.name));
        lastByName[keys.back()] = file.entry->number;
    }
    for (std::size_t at = 0; at < taken.size(); ++at) lasts[at] = lastByName[keys[at]];
    return lasts;
}

// The checksums of the files taken from the volume read into data, in their order.
std::vector<Checksums> SumFiles(const std::uint8_t* data, const std::vector<TakenFile>& taken) {
    if (taken.empty()) return {};
    std::vector<tevidos::BufferRange> ranges;
    for (const TakenFile& file : taken) ranges.push_back(tevidos::FileRange(*file.entry));
    const auto countOf = [&ranges](std::size_t file) {
        return static_cast<std::size_t>(ranges[file].end - ranges[file].begin);
    };
    std::vector<Checksums> sums(ranges.size());
    // The CRC-32s on a thread of their own while this one takes the SHA-1s, which take
    // longer: the catalogue waits for the longer of the two only.
    std::future<void> crcs = SumAside([&] {
        for (std::size_t file = 0; file < ranges.size(); ++file) {
            sums[file].SetCrc32(ContinueCrc32(0, data + ranges[file].begin, countOf(file)));
        }
    });
    Sha1 sha1;
    for (std::size_t file = 0; file < ranges.size(); ++file) {
        std::uint8_t digest[kSha1DigestSize];
        sha1.Add(data + ranges[file].begin, countOf(file));
        if (sha1.Finish(digest)) sums[file].SetSha1(digest);
    }
    crcs.get();
    return sums;
}

// The bytes of the data area after the last file of the directory of systemArea, when it
// was walked to its end marker.
std::optional<std::uint64_t> FreeBytes(const std::uint8_t* systemArea,
                                       const tevidos::Directory& directory) {
    const bool ended =
        directory.complete && directory.bytesUsed > tevidos::kDirectoryOffset &&
        systemArea[directory.bytesUsed - tevidos::kRecordSize] == tevidos::kEndMarker;
    if (!ended) return std::nullopt;
    const std::uint64_t used = directory.entries.empty() ? 0 : directory.entries.back().End();
    return used < tevidos::kDataAreaSize ? tevidos::kDataAreaSize - used : 0;
}

}  // namespace

// One disk the walk will read: what it is, and where its volume's files go.
struct ImageWalk::Plan {
    Disk disk;
    tevidos::Directory directory;  // of its volume, names read in the walk's encoding
    Place place;
    std::optional<Refusal> refusal;
};

ImageWalk::ImageWalk(const WalkOptions& asked, AreaBuffers areas, Outlet& told,
                     Destination& puttingInto, common::MemoryShare share)
    : options(asked), buffers(areas), outlet(told), destination(puttingInto), memory(share) {}

ExitStatus ImageWalk::Walk(const std::string& path, const d88::ImageFile::FoundPlace& place) {
    outlet.ImageStarts(path);
    d88::D88 image;
    if (!image.Open(path.c_str(), memory, place)) return Failed({path, image.OpenError(), {}, {}});
    return WalkOpened(image, path);
}

ExitStatus ImageWalk::Walk(const std::string& path, d88::MemoryImage bytes,
                           const ImageOrigin& origin) {
    outlet.ImageStarts(path);
    d88::D88 image;
    if (!image.Open(std::move(bytes), memory)) return Failed({path, image.OpenError(), origin, {}});
    return WalkOpened(image, path, origin);
}

ExitStatus ImageWalk::Unreadable(const std::string& path, const ImageOrigin& origin,
                                 const std::string& line) {
    outlet.ImageStarts(path);
    return Failed({path, {}, origin, line});
}

ExitStatus ImageWalk::Failed(const ImageFailure& failure) {
    outlet.ImageFailed(failure);
    outlet.ImageEnds(failure.path, {0, Stop::kNotOpened});
    return kExitStopped;
}

ExitStatus ImageWalk::WalkOpened(d88::D88& image, const std::string& path,
                                 const ImageOrigin& origin) {
    current = Image();
    current.path = path;
    current.origin = origin;
    current.problem = image.Problem();
    // A file that is no D88 image holds no disk, whatever its first bytes would say as a
    // header.
    current.diskCount = IsNoImage(current.problem) ? 0 : image.DiskCount();
    // An image whose first disks could not be read, for the system's reason, is not read on.
    if (const common::SystemError error = image.ReadError()) {
        d88::ImageOpenError failed;
        failed.error = error;
        failed.reading = true;
        return Failed({path, failed, origin, {}});
    }
    readErrorTold = false;
    current.size = image.ImageLength();
    if (options.checksums) {
        // The checksums on a thread of their own while the disks are read, each reading the
        // file by itself: reading it twice from the system's cache costs less than the fresh
        // memory one copy of it all would take.
        summing = SumAside([this, &image] { imageSums = ChecksumsOfImage(image); });
        current.checksumsLater = true;
    }
    current.bytesLeftAside = image.BytesLeftAside();
    outlet.ImageOpened(current);
    const auto [status, end] =
        options.listDisks ? ListDisks(image, current) : ReadVolumes(image, current);
    TellChecksums(true);
    outlet.ImageEnds(path, end);
    return status;
}

void ImageWalk::TellChecksums(bool wait) {
    if (!summing.valid()) return;
    if (!wait && summing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    summing.get();
    current.checksums = imageSums;
    current.checksumsLater = false;
    outlet.ImageSummed(current);
}

ImageWalk::Read ImageWalk::ListDisks(d88::D88& image, const Image& record) {
    destination.ImagePrepared();
    outlet.DisksStart(record);
    bool allRead = true;
    for (int index = 0; index < record.diskCount && !destination.Broken(); ++index) {
        tevidos::Directory directory;
        const Disk disk =
            ReadDisk(image, record, index, false, options.listedDirectories ? &directory : nullptr);
        outlet.DiskListed(disk);
        allRead = disk.headerRead && allRead;
    }
    // A file with no disk to list is no D88 image: it stops there, as it would be read.
    if (record.diskCount == 0) return {kExitStopped, {0, Stop::kNoDisk}};
    return {allRead ? kExitSuccess : kExitIncomplete, {0, Stop::kNone}};
}

std::optional<std::vector<int>> ImageWalk::ChosenDisks(const Image& record) const {
    if (options.disk) {
        if (*options.disk >= record.diskCount) return std::nullopt;
        return std::vector<int>{*options.disk};
    }
    // Without a disk asked for, a missing disk 0 reads as no volume, as it always has.
    if (!options.everyDisk) return std::vector<int>{0};
    std::vector<int> every;
    for (int index = 0; index < record.diskCount; ++index) every.push_back(index);
    return every;
}

ImageWalk::Read ImageWalk::ReadVolumes(d88::D88& image, const Image& record) {
    const std::optional<std::vector<int>> disks = ChosenDisks(record);
    if (!disks) {
        outlet.NoSuchDisk(record, *options.disk);
        return {kExitStopped, {0, Stop::kNoSuchDisk}};
    }
    const bool several = options.everyDisk && !options.disk && record.diskCount > 1;
    // Where every volume's files go is settled before the first volume is read, so that
    // the images of a run claim their folders in the order they were given.
    std::vector<Plan> plans;
    for (const int index : *disks) {
        Plan plan;
        plan.disk = ReadDisk(image, record, index, several, &plan.directory);
        // A single disk without a volume, or a volume whose files cannot go where they are
        // to go, ends the image there.
        bool ends = !several;
        if (plan.disk.HoldsVolume()) {
            plan.refusal = destination.Prepare(plan.disk, plan.place);
            ends = plan.refusal.has_value();
        }
        plans.push_back(std::move(plan));
        if (ends) break;
    }
    destination.ImagePrepared();

    ExitStatus status = kExitSuccess;
    int volumes = 0;
    for (Plan& plan : plans) {
        const bool stops = !plan.disk.HoldsVolume() ? !several : plan.refusal.has_value();
        if (!plan.disk.HoldsVolume()) {
            outlet.DiskWithoutVolume(plan.disk);
        } else if (plan.refusal) {
            outlet.VolumeRefused(plan.disk, *plan.refusal);
        } else {
            status = std::max(status, ReadVolume(image, plan.disk, plan.directory, plan.place));
            ++volumes;
        }
        if (stops) {
            return {kExitStopped, {volumes, plan.refusal ? Stop::kRefused : Stop::kNoVolume}};
        }
    }
    if (volumes > 0) return {status, {volumes, Stop::kNone}};
    return {kExitStopped, {0, plans.empty() ? Stop::kNoDisk : Stop::kNoDiskHoldsVolume}};
}

Disk ImageWalk::ReadDisk(d88::D88& image, const Image& record, int index, bool oneOfSeveral,
                         tevidos::Directory* directory) {
    Disk disk;
    disk.image = record.path;
    disk.imageFile = image.ImageIdentity();
    disk.index = index;
    disk.diskCount = record.diskCount;
    disk.oneOfSeveral = oneOfSeveral;
    disk.headerRead = index < record.diskCount && image.SelectDisk(index);
    if (!disk.headerRead) {
        disk.noVolume = NoVolume::kHeaderUnread;
        disk.readError = NewReadError(image);
        return disk;
    }
    disk.name = tevidos::NameText(image.DiskName(), options.encoding);
    disk.encoding = options.encoding;
    disk.mediaType = image.MediaType();
    disk.writeProtected = image.WriteProtect() != 0;
    const tevidos::SystemAreaRead systemRead = tevidos::ReadSystemArea(image, buffers.system);
    disk.systemRead = systemRead.coverage;
    if (!systemRead.teviDos) {
        const bool signatureRead = systemRead.coverage.BytesRead(0, tevidos::kSignature.size()) ==
                                   tevidos::kSignature.size();
        disk.noVolume = signatureRead ? NoVolume::kNoSignature : NoVolume::kSystemUnread;
        disk.readError = NewReadError(image);
        return disk;
    }
    tevidos::Directory read = tevidos::ReadDirectory(buffers.system, systemRead.coverage);
    disk.freeBytes = FreeBytes(buffers.system, read);
    if (directory == nullptr) return disk;
    tevidos::DecodeNames(read, options.encoding);
    disk.directoryComplete = read.complete;
    disk.entries = read.entries.size();
    disk.directoryDamage = systemRead.coverage.DamageIn(0, read.bytesUsed);
    *directory = std::move(read);
    return disk;
}

ExitStatus ImageWalk::ReadVolume(d88::D88& image, Disk& disk, const tevidos::Directory& directory,
                                 const Place& place) {
    // The disks of the image were all read before this one: it is selected again.
    image.SelectDisk(disk.index);
    disk.dataRead = std::make_shared<const tevidos::AreaCoverage>(
        tevidos::ReadArea(image, tevidos::kDataAreaStart, buffers.data, tevidos::kDataAreaSize));
    const tevidos::AreaCoverage& dataRead = *disk.dataRead;
    const common::SystemError readError = NewReadError(image);
    Selection selection(options.extension, options.patterns, options.encoding);
    std::vector<TakenFile> taken = TakenFiles(directory, selection);
    const std::vector<Checksums> sums =
        options.checksums ? SumFiles(buffers.data, taken) : std::vector<Checksums>();
    outlet.VolumeStarts(disk, place);
    const std::vector<int> lasts = LastOfTheirNames(taken, destination.NamesFiles());
    std::set<int> replacing;  // the files that have replaced an earlier one already
    bool allWhole = true;
    for (std::size_t at = 0; at < taken.size(); ++at) {
        const tevidos::DirEntry& entry = *taken[at].entry;
        const tevidos::BufferRange range = tevidos::FileRange(entry);
        const File file{disk,
                        entry,
                        std::move(taken[at].name),
                        options.encoding,
                        DamageOf(entry, dataRead),
                        buffers.data + range.begin,
                        static_cast<std::size_t>(range.end - range.begin),
                        sums.empty() ? nullptr : &sums[at]};
        outlet.FileStarts(file);
        Outcome outcome;
        if (lasts[at] == entry.number) {
            outcome = destination.Put(file);
        } else {
            // Its bytes would only be replaced: the folder ends with the last one's.
            outcome.result = Result::kReplaced;
            outcome.replacedBy = lasts[at];
            outcome.replacedBefore = !replacing.insert(lasts[at]).second;
        }
        outlet.FileDone(file, outcome);
        TellChecksums(false);
        allWhole = IsWhole(file, outcome) && allWhole;
        if (destination.Broken()) break;
    }
    destination.Finish(disk);
    const VolumeEnd end{selection.Unmatched(), readError};
    outlet.VolumeEnds(disk, end);
    const bool directoryWhole = disk.directoryComplete && disk.directoryDamage.bytes == 0;
    return allWhole && end.unmatched.empty() && directoryWhole && !readError ? kExitSuccess
                                                                             : kExitIncomplete;
}

common::SystemError ImageWalk::NewReadError(const d88::D88& image) {
    const common::SystemError error = image.ReadError();
    if (!error || readErrorTold) return {};
    readErrorTold = true;
    return error;
}

}  // namespace records
