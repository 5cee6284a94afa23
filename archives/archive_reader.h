// One archive read member by member, in the order it stores them: each member's header, and
// the bytes of the one at hand unpacked into memory, never onto a disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/system_error.h"
#include "d88/image_file.h"
#include "d88/memory_image.h"

namespace archives {

// What kind of entry a member is.
enum class MemberKind { kFile, kFolder, kSymbolicLink, kHardLink, kDevice };

// A member as its header shows it.
struct Member {
    std::string storedName;  // the path as stored: UTF-8, or bytes of the archiver's code page
    MemberKind kind = MemberKind::kFile;
    bool encrypted = false;
    std::optional<std::uint64_t> declaredSize;  // when the header gives one
};

// What came of reaching for the next member.
enum class Step {
    kMember,   // a member is at hand
    kEnd,      // the archive ends where it should
    kDamaged,  // the archive is damaged or cut short here: no member after this is read
};

// What came of unpacking the member at hand.
enum class Unpacking {
    kWhole,
    kCrcMismatch,   // every byte came, but not those the archive's CRC was taken of
    kDamaged,       // its data is damaged or cut short
    kPastDeclared,  // it would unpack past the size its header declares, or to another
    kPastLimit,     // it would unpack past the limit asked for
    kEncrypted,     // its data cannot be read without a password
    kNoMemory,      // no memory to hold it
};

// How the member at hand is passed over on the way to the next: skipped, or, for a walk that
// unpacks members after those it passes over, read through where skipping could lose the
// reader's place (libarchive 3.6's 7z reader, skipping lazily the members of a solid block
// before the first one read, found the next member cut short when they came to a multiple
// of 64 KiB).
enum class Passing { kSkip, kReadThrough };

// Why an archive could not be opened.
struct ArchiveOpenError {
    common::SystemError error;  // the system's reason, when it gave one
    // The file is no archive this build reads; with the format's name ("7z") when it is
    // one that another build of TEVIGRAB reads.
    bool unknownFormat = false;
    std::string formatReadElsewhere;
    bool notRegularFile = false;  // found in a folder, it is no regular file (any more)
    std::string missingLibrary;   // the library archives are read with, which cannot be loaded
};

class ArchiveReader {
  public:
    // Opens the archive file at path (UTF-8), or the one a search of folders found at
    // place, as images are opened (see ImageFile::FoundPlace); null with the reason in
    // error.
    static std::unique_ptr<ArchiveReader> OpenFile(const std::string& path,
                                                   const d88::ImageFile::FoundPlace& place,
                                                   ArchiveOpenError& error);
    // Opens the archive held in bytes, which outlive the reader; null with the reason.
    static std::unique_ptr<ArchiveReader> OpenBytes(const d88::MemoryImage& bytes,
                                                    ArchiveOpenError& error);

    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Moves to the next member, passing over the data of the one at hand as passing says, and
    // reads its header.
    Step Next(Member& member, Passing passing);

    // Unpacks the member at hand into bytes (empty before), up to limit bytes.
    Unpacking Read(d88::MemoryImage& bytes, std::size_t limit);

  private:
    struct State;  // the system's library's own
    explicit ArchiveReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}  // namespace archives
