// The catalogue of a run: JSON Lines, one object for each image, each disk and each file it
// read, for collectors to search, compare and check against preservation lists.
#pragma once

#include <string>
#include <string_view>

#include "records/records.h"

namespace records {

namespace catalogue {

// Appends a line to lines for every image, disk and file the walk tells of.
class CatalogueOutlet final : public Outlet {
  public:
    explicit CatalogueOutlet(std::string& made) : lines(made) {}

    void ImageFailed(const ImageFailure& failure) override;
    void ImageOpened(const Image& image) override;
    void ImageSummed(const Image& image) override;
    void DiskListed(const Disk& disk) override;
    void DiskWithoutVolume(const Disk& disk) override;
    void VolumeStarts(const Disk& disk, const Place& place) override;
    void FileDone(const File& file, const Outcome& outcome) override;

  private:
    void WriteImage(const Image& image);
    void WriteDisk(const Disk& disk);
    // Where the next line goes: after the image's own line, once its checksums are known.
    std::string& Next() { return holding ? held : lines; }

    std::string& lines;
    bool holding = false;  // the image's line waits for its checksums, and the rest with it
    std::string held;
};

}  // namespace catalogue

}  // namespace records
