// The images of one archive in a run: listed when the run's images are found, then read in
// the order listed by the run's jobs, one member after another, each image's bytes held
// only by the job that reads it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archives/archive_cursor.h"

namespace archives {

class ArchiveImages {
  public:
    // Lists the images of the archive file at path, or the one a search of folders found at
    // place, and the problems met there, without unpacking an image.
    static std::shared_ptr<ArchiveImages> List(const std::string& path,
                                               const d88::ImageFile::FoundPlace& place = {});

    // What the listing found, in order, each without its bytes.
    const std::vector<ArchiveItem>& Items() const { return items; }
    // How many of the items are images, readable or not.
    std::size_t ImageCount() const;
    // How many archives the listing opened, this one among them.
    std::size_t ArchivesOpened() const { return archivesOpened; }

    // Item number item as the archive holds it now, an image with its bytes; waits until
    // every item before it has been taken. Every item is taken once, each from any thread.
    // The bytes are held in memory from share.
    ArchiveItem Take(std::size_t item, common::MemoryShare share);

  private:
    ArchiveImages(std::string file, d88::ImageFile::FoundPlace found)
        : path(std::move(file)), place(std::move(found)) {}

    const std::string path;
    const d88::ImageFile::FoundPlace place;
    std::vector<ArchiveItem> items;
    std::size_t archivesOpened = 0;

    std::mutex lock;
    std::condition_variable taken;
    std::size_t next = 0;                   // the item to be taken next
    std::unique_ptr<ArchiveCursor> cursor;  // from the first item taken to the last
};

}  // namespace archives
