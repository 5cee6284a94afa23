// The page's records as lines of JSON, written as the catalogue writes its own; names as the
// command writes them, every byte that is no UTF-8 character shown as U+FFFD.
#include "web/page_outlet.h"

#include "records/catalogue.h"
#include "records/image_names.h"
#include "records/json_line.h"
#include "records/messages.h"
#include "tevidos/tevidos.h"

namespace web {

namespace {

// What each sector of an area gave, in the order read: a letter for each (o whole, d from a
// sector the image marks as damaged, s short, m missing), its status and its bytes.
struct SectorsRead {
    std::string letters;
    std::vector<std::uint8_t> statuses;
    std::vector<std::size_t> delivered;
};

void AddSectors(SectorsRead& sectors, const tevidos::AreaCoverage& read) {
    for (const tevidos::AreaCoverage::SectorRead& sector : read.Sectors()) {
        char letter = 'o';
        if (sector.delivered == 0) {
            letter = 'm';
        } else if (d88::D88::IsDamaged(sector.status)) {
            letter = 'd';
        } else if (sector.delivered < tevidos::kSectorSize) {
            letter = 's';
        }
        sectors.letters.push_back(letter);
        sectors.statuses.push_back(sector.status);
        sectors.delivered.push_back(sector.delivered);
    }
}

// The page's word for why an image stopped.
const char* StopWord(records::Stop stop) {
    switch (stop) {
        case records::Stop::kNone:
            break;
        case records::Stop::kNotOpened:
            return "not-opened";
        case records::Stop::kNoSuchDisk:
            return "no-such-disk";
        case records::Stop::kNoDisk:
            return "no-disk";
        case records::Stop::kNoVolume:
            return "no-volume";
        case records::Stop::kNoDiskHoldsVolume:
            return "no-disk-holds-volume";
        case records::Stop::kRefused:
            return "refused";
    }
    return "";
}

// What the tree shows of every disk: its header's name, media and protection.
void DiskMembers(records::JsonLine& line, const records::Disk& disk) {
    line.String("type", "disk");
    line.Number("disk", static_cast<std::int64_t>(disk.index));
    if (!disk.headerRead) {
        line.String("error", records::HeaderFailureText(disk));
        return;
    }
    line.String("name", tevidos::NameAsText(disk.name, disk.encoding));
    line.String("media", records::MediaName(disk.mediaType));
    line.Bool("write_protected", disk.writeProtected);
    line.Bool("tevi_dos", disk.HoldsVolume());
}

// Where an image from an archive lies, as the catalogue says it.
void OriginMembers(records::JsonLine& line, const records::ImageOrigin& origin) {
    if (origin.archives.empty()) return;
    line.Strings("archives", origin.archives);
    line.String("member", origin.member);
}

}  // namespace

// An image file's folder is in the folder that holds the image's tree (the page's path of an
// image is its place in the tree).
std::string PageOutlet::ZipFolderOf(const records::Disk& disk, bool several) const {
    if (archivePlace != nullptr) {
        return common::PathInside(
            archivePlace->folder,
            records::VolumeFolderNames(archivePlace->folders, archivePlace->fileName, disk.index,
                                       several));
    }
    const std::string tree = disk.image.substr(0, common::NameStart(disk.image));
    return common::PathInside(tree,
                              records::VolumeFolderNames({}, disk.image, disk.index, several));
}

void PageOutlet::ImageFailed(const records::ImageFailure& failure) {
    records::JsonLine line(lines);
    line.String("type", "image");
    line.String("path", failure.path);
    OriginMembers(line, failure.origin);
    line.String("error", records::FailureText(failure));
}

void PageOutlet::ImageOpened(const records::Image& image) {
    records::JsonLine line(lines);
    line.String("type", "image");
    line.String("path", image.path);
    OriginMembers(line, image.origin);
    line.Number("size", image.size);
    line.Number("disks", static_cast<std::int64_t>(image.diskCount));
    if (image.problem != d88::D88::ImageProblem::kNone) {
        line.String("problem", records::ProblemText(image.problem));
    }
    if (image.bytesLeftAside) line.String("warning", records::BytesLeftAsideText());
}

void PageOutlet::DiskWithoutVolume(const records::Disk& disk) {
    // Disk 0 of a file that holds no disk is no disk of it.
    if (disk.index >= disk.diskCount) return;
    records::JsonLine line(lines);
    DiskMembers(line, disk);
    if (disk.headerRead) line.String("why", records::NoVolumeText(disk));
}

void PageOutlet::VolumeStarts(const records::Disk& disk, const records::Place&) {
    records::JsonLine line(lines);
    DiskMembers(line, disk);
    line.String("folder", ZipFolderOf(disk, disk.oneOfSeveral));
    // The folder of an image of several disks is the image's too, as with -x: no other
    // image's files go into it.
    if (disk.oneOfSeveral) {
        line.String("image_folder", ZipFolderOf(disk, false));
    }
    line.Number("files", static_cast<std::uint64_t>(disk.entries));
    line.Bool("directory_complete", disk.directoryComplete);
    line.Numbers("directory_damaged_statuses", disk.directoryDamage.statuses);
    // The map of the disk and the marks of the hex view, for its table: the SystemArea's
    // sectors, then the DataArea's, as the walk read them.
    if (!files || !disk.dataRead) return;
    SectorsRead sectors;
    AddSectors(sectors, disk.systemRead);
    line.Number("system_sectors", static_cast<std::uint64_t>(sectors.letters.size()));
    AddSectors(sectors, *disk.dataRead);
    line.String("sectors", sectors.letters);
    line.Numbers("sector_statuses", sectors.statuses);
    line.Counts("sector_bytes", sectors.delivered);
}

void PageOutlet::VolumeEnds(const records::Disk& disk, const records::VolumeEnd&) {
    records::JsonLine line(lines);
    line.String("type", "volume_end");
    line.Number("disk", static_cast<std::int64_t>(disk.index));
    line.Number("damaged_files", damagedFiles);
    line.Number("unread_files", unreadFiles);
    damagedFiles = 0;
    unreadFiles = 0;
}

void PageOutlet::FileDone(const records::File& file, const records::Outcome&) {
    if (file.damage.damaged.bytes > 0) ++damagedFiles;
    if (file.damage.unread > 0) ++unreadFiles;
    if (fileBytes) fileBytes(file.disk.index, file.entry.number, file.bytes, file.count);
    if (!files) return;
    records::JsonLine line(lines);
    line.String("type", "file");
    line.Number("disk", static_cast<std::int64_t>(file.disk.index));
    line.Number("number", static_cast<std::int64_t>(file.entry.number));
    line.String("name", tevidos::NameAsText(file.name, file.encoding));
    line.String("extension", tevidos::NameAsText(file.entry.extension, file.encoding));
    line.Number("start", file.entry.start);
    line.Number("end", file.entry.End());
    line.Number("size", static_cast<std::uint64_t>(file.entry.size));
    line.Number("unread_bytes", file.damage.unread);
    line.Number("damaged_bytes", file.damage.damaged.bytes);
    line.Numbers("damaged_statuses", file.damage.damaged.statuses);
}

void PageOutlet::ImageEnds(const std::string&, const records::ImageEnd& end) {
    // An image that could not be opened says why in its own line.
    if (end.stop == records::Stop::kNone || end.stop == records::Stop::kNotOpened) return;
    records::JsonLine line(lines);
    line.String("type", "image_end");
    line.String("stop", StopWord(end.stop));
}

}  // namespace web
