// Archives in the browser: the page's reader holds them (Module.archives, see
// web/src/archives.js), zip archives read with fflate and every other with libarchive
// built for the browser; here each member's header and data are asked of it, the data a
// part at a time straight into the member's memory, as the Linux build reads libarchive's.
#include <emscripten.h>

#include <cerrno>

#include "archives/archive_reader.h"
#include "archives/libarchive_failure.h"

namespace archives {
namespace {

// What the reader says instead of an archive's number: the File given under the path is
// gone, the browser may not read it, it is larger than the page reads, or it is no archive
// the page reads.
constexpr int kGone = -1;
constexpr int kUnreadable = -2;
constexpr int kTooLong = -3;
constexpr int kUnknownFormat = -4;

EM_JS(int, OpenGivenArchive, (const char* path),
      { return Module.archives.openGiven(UTF8ToString(path)); });
// The archive's bytes are looked up afresh each time: the memory they lie in may have
// grown, and moved, since.
EM_JS(int, OpenArchiveBytes, (const std::uint8_t* bytes, std::size_t count), {
    return Module.archives.openBytes(function() { return HEAPU8.subarray(bytes, bytes + count); });
});
EM_JS(void, CloseArchive, (int archive), { Module.archives.close(archive); });

// The next member's header: 0 a member, 1 the end, 2 damage.
EM_JS(int, NextMember, (int archive), { return Module.archives.next(archive); });
EM_JS(int, MemberNameLength, (int archive),
      { return Module.archives.member(archive).name.length; });
EM_JS(void, CopyMemberName, (int archive, char* into),
      { HEAPU8.set(Module.archives.member(archive).name, into); });
// 0 a file, 1 a folder, 2 a symbolic link, 3 a hard link, 4 a device (MemberKind's order).
EM_JS(int, MemberKindOf, (int archive), { return Module.archives.member(archive).kind; });
EM_JS(int, MemberEncrypted, (int archive),
      { return Module.archives.member(archive).encrypted ? 1 : 0; });
// The size its header declares; -1 where it declares none.
EM_JS(double, MemberDeclaredSize, (int archive), { return Module.archives.member(archive).size; });

// Copies up to room bytes of the member's data, those after the ones copied before, into
// bytes: how many; 0 at its end, once its data was found whole; else one of the reasons
// below, or kLibarchiveFailed with libarchive's message kept.
EM_JS(double, ReadMemberPart, (int archive, std::uint8_t* bytes, double room), {
    const part = Module.archives.read(archive, room);
    if (!(part instanceof Uint8Array)) return part;
    HEAPU8.set(part, bytes);
    return part.length;
});
constexpr double kCrcMismatch = -1;
constexpr double kDamaged = -2;
constexpr double kOtherSize = -3;
constexpr double kLibarchiveFailed = -4;
// Copies the start of libarchive's message, as many bytes as room, into text.
EM_JS(void, CopyLibarchiveMessage, (int archive, char* text, int room), {
    const message = new TextEncoder().encode(Module.archives.failure(archive));
    HEAPU8.set(message.subarray(0, room - 1), text);
    HEAPU8[text + Math.min(message.length, room - 1)] = 0;
});

// Why libarchive could not unpack the member at hand.
Unpacking LibarchiveFailureOf(int archive) {
    char message[256];
    CopyLibarchiveMessage(archive, message, sizeof message);
    return LibarchiveFailure(message);
}

}  // namespace

struct ArchiveReader::State {
    int archive = -1;
    bool ended = false;  // the end, or damage, was met: nothing more is read
    Step last = Step::kMember;

    ~State() {
        if (archive >= 0) CloseArchive(archive);
    }
};

ArchiveReader::ArchiveReader(std::unique_ptr<State> opened) : state(std::move(opened)) {}

ArchiveReader::~ArchiveReader() = default;

std::unique_ptr<ArchiveReader> ArchiveReader::OpenFile(const std::string& path,
                                                       const d88::ImageFile::FoundPlace&,
                                                       ArchiveOpenError& error) {
    auto state = std::make_unique<State>();
    state->archive = OpenGivenArchive(path.c_str());
    switch (state->archive) {
        case kGone:
            error.error = {ENOENT};
            return nullptr;
        case kUnreadable:
            error.error = {EACCES};
            return nullptr;
        case kTooLong:
            error.error = {EFBIG};
            return nullptr;
        case kUnknownFormat:
            error.unknownFormat = true;
            return nullptr;
        default:
            return std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state)));
    }
}

std::unique_ptr<ArchiveReader> ArchiveReader::OpenBytes(const d88::MemoryImage& bytes,
                                                        ArchiveOpenError& error) {
    auto state = std::make_unique<State>();
    state->archive = OpenArchiveBytes(bytes.Data(), bytes.Size());
    if (state->archive < 0) {
        error.unknownFormat = true;
        return nullptr;
    }
    return std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state)));
}

Step ArchiveReader::Next(Member& member, Passing /*passing*/) {
    if (state->ended) return state->last;
    const int got = NextMember(state->archive);
    if (got != 0) {
        state->ended = true;
        state->last = got == 1 ? Step::kEnd : Step::kDamaged;
        return state->last;
    }
    member.storedName.assign(static_cast<std::size_t>(MemberNameLength(state->archive)), '\0');
    CopyMemberName(state->archive, member.storedName.data());
    member.kind = static_cast<MemberKind>(MemberKindOf(state->archive));
    member.encrypted = MemberEncrypted(state->archive) != 0;
    const double size = MemberDeclaredSize(state->archive);
    member.declaredSize.reset();
    if (size >= 0) member.declaredSize = static_cast<std::uint64_t>(size);
    return Step::kMember;
}

Unpacking ArchiveReader::Read(d88::MemoryImage& bytes, std::size_t limit) {
    if (state->ended) return Unpacking::kDamaged;
    for (;;) {
        if (bytes.Size() > limit) return Unpacking::kPastLimit;
        if (!bytes.MakeRoom(limit + 1)) return Unpacking::kNoMemory;
        const double got =
            ReadMemberPart(state->archive, bytes.End(), static_cast<double>(bytes.Room()));
        if (got == 0) return Unpacking::kWhole;
        if (got == kCrcMismatch) return Unpacking::kCrcMismatch;
        if (got == kDamaged) return Unpacking::kDamaged;
        if (got == kOtherSize) return Unpacking::kPastDeclared;
        if (got == kLibarchiveFailed) return LibarchiveFailureOf(state->archive);
        bytes.Grew(static_cast<std::size_t>(got));
    }
}

}  // namespace archives
