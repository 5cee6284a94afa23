// An archive listed, then read once through as its images are taken.
#include "archives/archive_images.h"

#include <algorithm>

#include "records/messages.h"

namespace archives {

std::shared_ptr<ArchiveImages> ArchiveImages::List(const std::string& path,
                                                   const d88::ImageFile::FoundPlace& place) {
    std::shared_ptr<ArchiveImages> images(new ArchiveImages(path, place));
    ArchiveCursor cursor(path, place);
    for (ArchiveItem item; cursor.Next(item, false);) images->items.push_back(std::move(item));
    images->archivesOpened = cursor.ArchivesOpened();
    return images;
}

std::size_t ArchiveImages::ImageCount() const {
    return static_cast<std::size_t>(std::count_if(
        items.begin(), items.end(), [](const ArchiveItem& item) { return item.image; }));
}

ArchiveItem ArchiveImages::Take(std::size_t item, common::MemoryShare share) {
    std::unique_lock<std::mutex> held(lock);
    taken.wait(held, [&] { return next == item; });
    // One walk through the archive for all its items: unpacking is done in order, and
    // the other jobs read the images they were given meanwhile.
    if (!cursor) cursor = std::make_unique<ArchiveCursor>(path, place);
    ArchiveItem got;
    const ArchiveItem& listed = items[item];
    if (!cursor->Next(got, true, share) || ItemPath(got) != ItemPath(listed)) {
        got = ArchiveItem();
        got.archives = listed.archives;
        got.member = listed.member;
        got.image = listed.image;
        got.problem = records::ArchiveChangedText(ItemPath(listed));
    }
    if (++next == items.size()) cursor.reset();
    taken.notify_all();
    return got;
}

}  // namespace archives
