// The images in an archive and in the archives inside it, depth first in the order they are
// stored, each with its place in the folder the archive stands for; and every problem met
// on the way, in its place among them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "archives/archive_reader.h"
#include "d88/memory_image.h"

namespace archives {

// Archives are opened inside one another to this depth, the given one counted: a set of
// per-title archives in a set is three deep.
constexpr std::size_t kMaxDepth = 5;

// An image member, or a problem of an archive.
struct ArchiveItem {
    // The archives it lies in, outermost first: the path given, then the path of each one
    // inside the one before it.
    std::vector<std::string> archives;
    std::string member;  // its path in the innermost archive; empty for an archive's problem
    bool image = false;  // it is an image, which may not be readable; else a problem
    // The folders it goes in: the outermost archive's own, then one for each name on the way.
    std::vector<std::string> folders;
    std::string fileName;  // its own name as a folder may be named after it
    // When it cannot be read, the line that says why, after "error: ", naming it.
    std::string problem;
    d88::MemoryImage bytes;  // an image's bytes, when asked for
};

// How the report names an item: its archives and its member, each after the other's ": ".
std::string ItemPath(const ArchiveItem& item);

// A walk through the archive file at a path, or the one a search of folders found at
// place (see ImageFile::FoundPlace), and every archive inside it.
class ArchiveCursor {
  public:
    explicit ArchiveCursor(const std::string& path, const d88::ImageFile::FoundPlace& place = {});
    ~ArchiveCursor();
    ArchiveCursor(const ArchiveCursor&) = delete;
    ArchiveCursor& operator=(const ArchiveCursor&) = delete;

    // The next item into item; false after the last. An image's bytes are unpacked when
    // withBytes asks for them; an archive inside another always is, to be read. Either is
    // held in memory from share.
    bool Next(ArchiveItem& item, bool withBytes, common::MemoryShare share = {});

    // How many archives were opened so far, this one among them.
    std::size_t ArchivesOpened() const { return opened; }

  private:
    struct Level;

    // Opens the archive held in bytes, member of the innermost level named memberText, as
    // the next level; false with the problem in item when it cannot be read.
    bool Enter(d88::MemoryImage bytes, const std::string& memberText,
               const std::vector<std::string>& folders, ArchiveItem& item);
    // Starts item as one of the innermost level.
    void Begin(ArchiveItem& item, const std::string& memberText) const;

    std::vector<std::unique_ptr<Level>> levels;  // the innermost last
    std::string openProblem;                     // why the given archive could not be opened
    std::string path;
    std::size_t opened = 0;
};

}  // namespace archives
