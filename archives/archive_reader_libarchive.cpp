// Archives read through libarchive: zip, 7z, lzh, rar, cab and tar with its compressed
// forms. Names are read in a UTF-8 locale of the reading thread's own, so that libarchive
// gives names stored as UTF-8 (or UTF-16) as UTF-8 and every other name as its bytes;
// lzh names, which libarchive makes into wide characters of the locale (so that bytes of
// code page 932 made the archive unreadable), are read as ISO-8859-1 and taken back to
// their bytes.
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "archives/archive_reader.h"
#include "archives/libarchive_failure.h"
#include "archives/libarchive_library.h"
#include "common/utf8.h"
#include "d88/open_for_reading_posix.h"

namespace archives {
namespace {

// Large enough that a read of a member's data costs few calls.
constexpr std::size_t kBlockSize = 64 * 1024;

// Makes the thread read names in UTF-8 for as long as it lives, and then as before.
class Utf8Names {
  public:
    Utf8Names() {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (utf8 != nullptr) before = uselocale(utf8);
    }
    ~Utf8Names() {
        if (before != nullptr) uselocale(before);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    locale_t before = nullptr;
};

// The bytes of an lzh name that libarchive read as ISO-8859-1 and gives as UTF-8; a name
// beyond it is one the archive says the charset of (a code page of its own), as it is.
std::string LzhNameBytes(const std::string& name) {
    std::string bytes;
    for (std::size_t at = 0; at < name.size();) {
        const common::utf8::Character character = common::utf8::Read(name, at);
        if (!character.valid || character.codePoint > 0xFF) return name;
        bytes += static_cast<char>(character.codePoint);
        at += character.length;
    }
    return bytes;
}

MemberKind KindOf(archive_entry* entry) {
    if (Libarchive()->entryHardlink(entry) != nullptr) return MemberKind::kHardLink;
    switch (Libarchive()->entryFiletype(entry)) {
        case AE_IFREG:
            return MemberKind::kFile;
        case AE_IFDIR:
            return MemberKind::kFolder;
        case AE_IFLNK:
            return MemberKind::kSymbolicLink;
        default:
            return MemberKind::kDevice;
    }
}

// Reads the rest of the member at hand and drops it; what went wrong shows at the next header.
void ReadThrough(archive* reading) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    while (Libarchive()->readDataBlock(reading, &block, &size, &offset) == ARCHIVE_OK) {
    }
}

}  // namespace

struct ArchiveReader::State {
    archive* reading = nullptr;
    int descriptor = -1;
    bool ended = false;         // the end, or damage, was met: nothing more is read
    bool memberAtHand = false;  // a header was read, and the member's data may be
    Step last = Step::kMember;

    ~State() {
        if (reading != nullptr) Libarchive()->readFree(reading);
        if (descriptor >= 0) close(descriptor);
    }
};

namespace {

// A reader of every format this build reads, with the library loaded; null with no memory.
archive* NewReading(const LibarchiveFunctions& library) {
    archive* const reading = library.readNew();
    if (reading == nullptr) return nullptr;
    library.supportFilterAll(reading);
    library.supportZip(reading);
    library.support7zip(reading);
    library.supportLha(reading);
    library.setFormatOption(reading, "lha", "hdrcharset", "ISO-8859-1");
    library.supportRar(reading);
    library.supportRar5(reading);
    library.supportCab(reading);
    library.supportTar(reading);
    return reading;
}

// Makes a reader into reading, or tells in error why there is none.
bool StartReading(archive*& reading, ArchiveOpenError& error) {
    const LibarchiveFunctions* const library = Libarchive();
    if (library == nullptr) {
        error.missingLibrary = kLibarchiveFile;
        return false;
    }
    reading = NewReading(*library);
    if (reading == nullptr) error.error = {ENOMEM};
    return reading != nullptr;
}

}  // namespace

ArchiveReader::ArchiveReader(std::unique_ptr<State> opened) : state(std::move(opened)) {}

ArchiveReader::~ArchiveReader() = default;

std::unique_ptr<ArchiveReader> ArchiveReader::OpenFile(const std::string& path,
                                                       const d88::ImageFile::FoundPlace& place,
                                                       ArchiveOpenError& error) {
    auto state = std::make_unique<State>();
    const d88::OpenedForReading opened = d88::OpenForReading(path.c_str(), place);
    if (opened.error || opened.notRegularFile) {
        error.error = opened.error;
        error.notRegularFile = opened.notRegularFile;
        return nullptr;
    }
    state->descriptor = opened.descriptor;
    // libarchive takes the archive's charset from the locale when its lzh option is set.
    const Utf8Names names;
    if (!StartReading(state->reading, error)) return nullptr;
    if (Libarchive()->openFd(state->reading, state->descriptor, kBlockSize) != ARCHIVE_OK) {
        error.unknownFormat = true;
        return nullptr;
    }
    return std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state)));
}

std::unique_ptr<ArchiveReader> ArchiveReader::OpenBytes(const d88::MemoryImage& bytes,
                                                        ArchiveOpenError& error) {
    auto state = std::make_unique<State>();
    // libarchive takes the archive's charset from the locale when its lzh option is set.
    const Utf8Names names;
    if (!StartReading(state->reading, error)) return nullptr;
    if (Libarchive()->openMemory(state->reading, bytes.Data(), bytes.Size()) != ARCHIVE_OK) {
        error.unknownFormat = true;
        return nullptr;
    }
    return std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state)));
}

Step ArchiveReader::Next(Member& member, Passing passing) {
    if (state->ended) return state->last;
    const Utf8Names names;
    // Members of a solid block are unpacked to be skipped all the same: reading them costs
    // only members in blocks of their own, which skipping would have jumped.
    const int format = Libarchive()->format(state->reading) & ARCHIVE_FORMAT_BASE_MASK;
    if (state->memberAtHand && passing == Passing::kReadThrough && format == ARCHIVE_FORMAT_7ZIP) {
        ReadThrough(state->reading);
    }
    archive_entry* entry = nullptr;
    const int got = Libarchive()->nextHeader(state->reading, &entry);
    // A warning is a name that did not convert, or a field libarchive passes over: the
    // member is there.
    if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
        state->ended = true;
        state->last = got == ARCHIVE_EOF ? Step::kEnd : Step::kDamaged;
        return state->last;
    }
    state->memberAtHand = true;
    const char* const name = Libarchive()->entryPathname(entry);
    member.storedName = name != nullptr ? name : "";
    if ((Libarchive()->format(state->reading) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_LHA) {
        member.storedName = LzhNameBytes(member.storedName);
    }
    member.kind = KindOf(entry);
    member.encrypted = Libarchive()->entryIsEncrypted(entry) != 0;
    member.declaredSize.reset();
    if (Libarchive()->entrySizeIsSet(entry)) {
        member.declaredSize =
            static_cast<std::uint64_t>(std::max<la_int64_t>(Libarchive()->entrySize(entry), 0));
    }
    return Step::kMember;
}

Unpacking ArchiveReader::Read(d88::MemoryImage& bytes, std::size_t limit) {
    if (state->ended) return Unpacking::kDamaged;
    for (;;) {
        if (bytes.Size() > limit) return Unpacking::kPastLimit;
        if (!bytes.MakeRoom(limit + 1)) return Unpacking::kNoMemory;
        const la_ssize_t got = Libarchive()->readData(state->reading, bytes.End(), bytes.Room());
        if (got == 0) return Unpacking::kWhole;
        if (got < 0) {
            if (Libarchive()->errorNumber(state->reading) == ENOMEM) return Unpacking::kNoMemory;
            return LibarchiveFailure(Libarchive()->errorString(state->reading));
        }
        bytes.Grew(static_cast<std::size_t>(got));
    }
}

}  // namespace archives
