// The page's outlet of the walk: each record as one line of JSON for the page's tree and
// tables, and, when asked, each file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/records.h"

namespace web {

// Where the .zip puts an image from an archive, as -x does: the folders the archive and the
// member's path stand for, inside the folder that holds the archive, and the member's own
// name, which its folder is named after.
struct ArchivePlace {
    std::string folder;                // the folder that holds the archive, "" or ending "/"
    std::vector<std::string> folders;  // the archive's own folder, then the member's path's
    std::string fileName;
};

// Appends a line of JSON to lines for every image and disk the walk tells of (a volume's with
// the folder of the .zip its files go into, and for one of several disks the image's folder
// around it, and with files which sector of it gave what), a line at each volume's end
// with how many of its files are damaged or lack bytes, and with files a line for every file
// too; with bytes set
// hands each file's bytes to bytes, with the file's disk and number. An image from an
// archive goes into the folders inArchive gives.
class PageOutlet final : public records::Outlet {
  public:
    using BytesSink = std::function<void(int disk, int number, const std::uint8_t*, std::size_t)>;

    PageOutlet(std::string& made, bool withFiles, BytesSink bytes, const ArchivePlace* inArchive)
        : lines(made), files(withFiles), fileBytes(std::move(bytes)), archivePlace(inArchive) {}

    void ImageFailed(const records::ImageFailure& failure) override;
    void ImageOpened(const records::Image& image) override;
    void DiskWithoutVolume(const records::Disk& disk) override;
    void VolumeStarts(const records::Disk& disk, const records::Place& place) override;
    void FileDone(const records::File& file, const records::Outcome& outcome) override;
    void VolumeEnds(const records::Disk& disk, const records::VolumeEnd& end) override;
    void ImageEnds(const std::string& path, const records::ImageEnd& end) override;

  private:
    std::string& lines;
    bool files;
    BytesSink fileBytes;               // empty when the bytes are not wanted
    const ArchivePlace* archivePlace;  // null for an image file
    // Of the volume under way: its files with damaged bytes, and with bytes not read.
    std::uint64_t damagedFiles = 0;
    std::uint64_t unreadFiles = 0;

    // The folder of the page's .zip that -x makes for the disk's image; with several, the
    // disk's own diskN inside it.
    std::string ZipFolderOf(const records::Disk& disk, bool several) const;
};

}  // namespace web
