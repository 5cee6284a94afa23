// Zip archives read with zlib's inflate, where no libarchive is at hand: the central
// directory (zip64 too) gives every member's name, sizes, CRC-32 and where its data lies,
// so that data descriptors need no reading; members are stored or deflated. Every other
// kind of archive is told by its signature and refused with its name.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "archives/archive_reader.h"
#include "common/little_endian.h"
#include "d88/image_file.h"

namespace archives {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// The comment length in the end record is a 16-bit field, so the record starts at most 22 + 65,535
// bytes before the end of the archive.
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kEncryptedFlag = 0x0001;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr int kUnixSystem = 3;  // "version made by" high byte: the attributes are Unix modes
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixFile = 0100000;
constexpr std::uint32_t kUnixFolder = 0040000;
constexpr std::uint32_t kUnixLink = 0120000;
constexpr std::size_t kChunk = 64 * 1024;

std::uint32_t Le32(const std::uint8_t* at) { return common::le::Read32(at); }
std::uint16_t Le16(const std::uint8_t* at) { return common::le::Read16(at); }
std::uint64_t Le64(const std::uint8_t* at) {
    // The high half is widened before the shift; shifting it as a 32-bit value would lose it.
    return Le32(at) | static_cast<std::uint64_t>(Le32(at + 4)) << 32;
}

// The name of the kind of archive bytes begin, where it is one this build reads not.
std::string OtherFormat(const std::uint8_t* start, std::size_t length) {
    // The length test comes first, so a file shorter than a signature's place is never compared
    // past the bytes that were read.
    const auto begins = [&](std::size_t at, const char* text) {
        const std::size_t size = std::strlen(text);
        return length >= at + size && std::memcmp(start + at, text, size) == 0;
    };
    if (begins(0, "7z\xBC\xAF\x27\x1C")) return "7z";
    if (begins(0, "Rar!")) return "rar";
    if (begins(0, "MSCF")) return "cab";
    // An LHA header starts with two bytes of its own (size and checksum), and the method name,
    // such as -lh5-, follows them.
    if (begins(2, "-lh") || begins(2, "-lz")) return "lzh";
    // gzip, bzip2 and xz data get the name tar from the compression's signature alone; nothing is
    // unpacked to look for a tar inside. The xz signature is split in two literals because the 7
    // after \xFD would otherwise be read as another hex digit.
    if (begins(257, "ustar") || begins(0, "\x1F\x8B") || begins(0, "BZh") ||
        begins(0,
               "\xFD"
               "7zXZ")) {
        return "tar";
    }
    return {};
}

}  // namespace

// What Next and Read share: Next fills the member fields from one central directory entry, and
// Read unpacks by them. Either file or bytes is set, by OpenFile or OpenBytes, and ReadAt hides
// which.
struct ArchiveReader::State {
    std::unique_ptr<d88::ImageFile> file;     // the archive file, or
    // Borrowed, not copied: the image given to OpenBytes must outlive the reader.
    const d88::MemoryImage* bytes = nullptr;  // the archive held in memory
    std::int64_t length = 0;
    std::int64_t next = 0;   // the central directory entry read next
    std::uint64_t left = 0;  // entries not read yet
    bool ended = false;
    // The step that ended the reading, which Next gives again on every later call once ended is
    // set.
    Step last = Step::kMember;
    // The member at hand.
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localHeader = 0;

    // Copies up to count bytes from offset on; how many there were.
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* into, std::size_t count) const {
        if (file) return file->ReadShared(offset, into, count);
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes->Size()) return 0;
        // Near the end the count is cut to what is there: at offset 90 of 100 bytes, a request for
        // 46 copies 10, and ReadWhole then reports failure.
        const std::size_t got = std::min(count, bytes->Size() - static_cast<std::size_t>(offset));
        std::memcpy(into, bytes->Data() + offset, got);
        return got;
    }
    bool ReadWhole(std::int64_t offset, std::uint8_t* into, std::size_t count) const {
        return ReadAt(offset, into, count) == count;
    }

    // Finds the central directory from the record that ends the archive; false when the
    // bytes are no zip archive as they stand.
    bool FindDirectory();
    // Opens the archive in the file or the bytes; false with the reason when it is none
    // this build reads.
    bool Open(ArchiveOpenError& error);
};

bool ArchiveReader::State::FindDirectory() {
    // At most 65,557 bytes are read, enough for the end record with the longest comment; a shorter
    // archive is read whole.
    const std::size_t tail =
        static_cast<std::size_t>(std::min<std::int64_t>(length, kEndSize + kMaxComment));
    std::vector<std::uint8_t> end(tail);
    if (tail < kEndSize || !ReadWhole(length - static_cast<std::int64_t>(tail), end.data(), tail)) {
        return false;
    }
    // The search runs backwards, as a comment of unknown length may follow the record. The test
    // comes before the decrement, so the first place tried is tail - 22, where a record without a
    // comment starts, and the last is 0.
    for (std::size_t at = tail - kEndSize + 1; at-- > 0;) {
        if (Le32(&end[at]) != kEndSignature) continue;
        // From a place in the buffer back to one in the archive: with length 100,000, tail 65,557
        // and at 65,535, the record starts at 99,978.
        const std::int64_t record = length - static_cast<std::int64_t>(tail - at);
        left = Le16(&end[at + 10]);
        next = Le32(&end[at + 16]);
        std::uint8_t locator[kLocatorSize];
        std::uint8_t zip64[kZip64EndSize];
        // The zip64 locator, when there is one, lies directly before the end record and gives the
        // offset of the zip64 end record.
        const std::int64_t locatorAt = record - static_cast<std::int64_t>(kLocatorSize);
        if (locatorAt >= 0 && ReadWhole(locatorAt, locator, sizeof locator) &&
            Le32(locator) == kZip64LocatorSignature) {
            const auto zip64At = static_cast<std::int64_t>(Le64(locator + 8));
            if (!ReadWhole(zip64At, zip64, sizeof zip64) || Le32(zip64) != kZip64EndSignature) {
                return false;
            }
            // The 64-bit count and offset replace those read above, whose 16-bit and 32-bit fields
            // may be too small to hold them.
            left = Le64(zip64 + 32);
            next = static_cast<std::int64_t>(Le64(zip64 + 48));
        }
        // An offset of 2^63 or more has become negative in the cast and is refused here, as is one
        // past the end.
        return next >= 0 && next <= length;
    }
    return false;
}

ArchiveReader::ArchiveReader(std::unique_ptr<State> opened) : state(std::move(opened)) {}

// Defined here, where State is a complete type, as destroying the unique_ptr to it requires.
ArchiveReader::~ArchiveReader() = default;

// The other formats are ruled out first, by the first 512 bytes, which reach past the tar
// signature at 257. A zip is not asked for a signature at its start; the end record alone decides.
bool ArchiveReader::State::Open(ArchiveOpenError& error) {
    std::uint8_t start[512] = {};
    const std::size_t got = ReadAt(0, start, sizeof start);
    error.formatReadElsewhere = OtherFormat(start, got);
    if (!error.formatReadElsewhere.empty()) return false;
    error.unknownFormat = !FindDirectory();
    return !error.unknownFormat;
}

std::unique_ptr<ArchiveReader> ArchiveReader::OpenFile(const std::string& path,
                                                       const d88::ImageFile::FoundPlace& place,
                                                       ArchiveOpenError& error) {
    d88::ImageFile::Opened file = d88::ImageFile::Open(path.c_str(), {}, place);
    if (!file.file) {
        error.error = file.error.error;
        error.notRegularFile = file.error.notRegularFile;
        return nullptr;
    }
    auto state = std::make_unique<State>();
    // The length is taken before the next line moves the file away.
    state->length = file.file->Length();
    state->file = std::move(file.file);
    if (!state->Open(error)) return nullptr;
    return std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state)));
}

std::unique_ptr<ArchiveReader> ArchiveReader::OpenBytes(const d88::MemoryImage& bytes,
                                                        ArchiveOpenError& error) {
    auto state = std::make_unique<State>();
    state->bytes = &bytes;
    state->length = static_cast<std::int64_t>(bytes.Size());
    if (!state->Open(error)) return nullptr;
    return std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(state)));
}

// Steps through the central directory only; the member's data is not touched, so a caller may pass
// over a member without calling Read. The end and damage are both final.
Step ArchiveReader::Next(Member& member, Passing /*passing*/) {
    State& at = *state;
    if (at.ended) return at.last;
    // The count from the end record ends the walk, not whatever bytes follow the last entry.
    if (at.left == 0) {
        at.ended = true;
        at.last = Step::kEnd;
        return at.last;
    }
    std::uint8_t header[kCentralSize];
    if (!at.ReadWhole(at.next, header, sizeof header) || Le32(header) != kCentralSignature) {
        at.ended = true;
        at.last = Step::kDamaged;
        return at.last;
    }
    const std::size_t nameLength = Le16(header + 28);
    const std::size_t extraLength = Le16(header + 30);
    const std::size_t commentLength = Le16(header + 32);
    // The name and the extra field lie side by side after the fixed part, so one read takes both,
    // the extra field starting at nameLength.
    std::vector<std::uint8_t> variable(nameLength + extraLength);
    if (!at.ReadWhole(at.next + static_cast<std::int64_t>(kCentralSize), variable.data(),
                      variable.size())) {
        at.ended = true;
        at.last = Step::kDamaged;
        return at.last;
    }
    // The entry's comment is stepped over without being read. For a 5-byte name and neither extra
    // field nor comment, the next entry is 51 bytes on.
    at.next += static_cast<std::int64_t>(kCentralSize + nameLength + extraLength + commentLength);
    --at.left;
    at.flags = Le16(header + 8);
    at.method = Le16(header + 10);
    at.crc = Le32(header + 16);
    at.packedSize = Le32(header + 20);
    at.size = Le32(header + 24);
    at.localHeader = Le32(header + 42);
    // Sizes and offsets too large for their fields are in the zip64 field, in this order.
    for (std::size_t extra = nameLength; extra + 4 <= variable.size();) {
        const std::uint16_t id = Le16(&variable[extra]);
        const std::size_t size = Le16(&variable[extra + 2]);
        std::size_t field = extra + 4;
        const std::size_t fieldEnd = std::min(field + size, variable.size());
        if (id == kZip64Extra) {
            for (std::uint64_t* value : {&at.size, &at.packedSize, &at.localHeader}) {
                // Only a value whose 32-bit field is all ones has its 8 bytes here, so the others
                // must not advance field. With size and localHeader all ones and packedSize 1,000,
                // the first 8 bytes are the size and the next 8 the offset.
                if (*value != 0xFFFFFFFF || field + 8 > fieldEnd) continue;
                *value = Le64(&variable[field]);
                field += 8;
            }
        }
        extra += 4 + size;
    }
    member.storedName.assign(variable.begin(),
                             variable.begin() + static_cast<std::ptrdiff_t>(nameLength));
    // The high half of the external attributes holds the Unix mode: 0x81A40000 gives 0100644, a
    // regular file.
    const std::uint32_t mode = Le32(header + 38) >> 16;
    member.kind = !member.storedName.empty() && member.storedName.back() == '/'
                      ? MemberKind::kFolder
                      : MemberKind::kFile;
    // A Unix type overrides the guess from the trailing slash, except that a regular file keeps
    // it. Types other than file, folder and link become kDevice.
    if (header[5] == kUnixSystem && (mode & kUnixTypeMask) != 0) {
        const std::uint32_t type = mode & kUnixTypeMask;
        member.kind = type == kUnixLink     ? MemberKind::kSymbolicLink
                      : type == kUnixFolder ? MemberKind::kFolder
                      : type == kUnixFile   ? member.kind
                                            : MemberKind::kDevice;
    }
    member.encrypted = (at.flags & kEncryptedFlag) != 0;
    member.declaredSize = at.size;
    return Step::kMember;
}

// Unpacks the member that Next gave last. bytes must come in empty, since its whole size and
// contents are held against the declared size and CRC-32.
Unpacking ArchiveReader::Read(d88::MemoryImage& bytes, std::size_t limit) {
    const State& at = *state;
    if (at.ended) return Unpacking::kDamaged;
    if (at.flags & kEncryptedFlag) return Unpacking::kEncrypted;
    std::uint8_t local[kLocalSize];
    const auto headerAt = static_cast<std::int64_t>(at.localHeader);
    if (!at.ReadWhole(headerAt, local, sizeof local) || Le32(local) != kLocalSignature) {
        return Unpacking::kDamaged;
    }
    // The name and extra lengths come from the local header, because its extra field may differ in
    // length from the central directory's. A header at 0 with a 5-byte name and no extra field
    // puts the data at 35.
    std::int64_t from =
        headerAt + static_cast<std::int64_t>(kLocalSize + Le16(local + 26) + Le16(local + 28));
    const std::int64_t end = from + static_cast<std::int64_t>(at.packedSize);
    if (end > at.length || end < from) return Unpacking::kDamaged;
    if (at.method != kStored && at.method != kDeflated) return Unpacking::kDamaged;

    z_stream stream{};
    // Negative window bits ask for raw deflate data, as zip members carry no zlib header or
    // checksum of their own.
    if (at.method == kDeflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return Unpacking::kNoMemory;
    }
    // Frees zlib's state on every return below. For a stored member the pointer is null and
    // inflateEnd is not called, since inflateInit2 never ran.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(
        at.method == kDeflated ? &stream : nullptr, inflateEnd);
    std::vector<std::uint8_t> input(kChunk);
    // Stored data has no end mark of its own; deflated data counts as whole only once inflate
    // reports the end of its stream.
    bool streamEnded = at.method == kStored;
    for (;;) {
        if (bytes.Size() > limit) return Unpacking::kPastLimit;
        // The room asked for goes one byte past the limit, so that a member of exactly limit bytes
        // can be told from a longer one.
        if (!bytes.MakeRoom(limit + 1)) return Unpacking::kNoMemory;
        if (at.method == kStored) {
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(end - from, static_cast<std::int64_t>(bytes.Room())));
            if (count == 0) break;
            if (!at.ReadWhole(from, bytes.End(), count)) return Unpacking::kDamaged;
            bytes.Grew(count);
            from += static_cast<std::int64_t>(count);
            continue;
        }
        // Refilled only when inflate has used up the buffer, as next_in still points into it until
        // then.
        if (stream.avail_in == 0 && from < end) {
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(end - from, static_cast<std::int64_t>(kChunk)));
            if (!at.ReadWhole(from, input.data(), count)) return Unpacking::kDamaged;
            from += static_cast<std::int64_t>(count);
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(count);
        }
        const auto room = static_cast<uInt>(std::min<std::size_t>(bytes.Room(), UINT_MAX));
        stream.next_out = bytes.End();
        stream.avail_out = room;
        const int status = inflate(&stream, Z_NO_FLUSH);
        // The output is counted before the status is looked at, because the call that ends the
        // stream may also have written bytes.
        bytes.Grew(room - stream.avail_out);
        if (status == Z_STREAM_END) {
            streamEnded = true;
            break;
        }
        if (status == Z_MEM_ERROR) return Unpacking::kNoMemory;
        // Without input left, the data ended before its stream did.
        const bool stuck = status == Z_BUF_ERROR && stream.avail_in == 0 && from >= end;
        // Z_BUF_ERROR only says that the call could make no progress; while packed bytes remain,
        // the next round goes on.
        if ((status != Z_OK && status != Z_BUF_ERROR) || stuck) return Unpacking::kDamaged;
    }
    // Leaving the loop at the stream's end skips the test at its top, so the last output is tested
    // here.
    if (bytes.Size() > limit) return Unpacking::kPastLimit;
    if (!streamEnded) return Unpacking::kDamaged;
    // Any difference gives kPastDeclared, data that came out too short as well.
    if (bytes.Size() != at.size) return Unpacking::kPastDeclared;
    uLong crc = crc32(0, Z_NULL, 0);
    // crc32 takes a uInt length, so larger data goes in slices. An empty member leaves the
    // starting value, 0.
    for (std::size_t done = 0; done < bytes.Size();) {
        const auto count = static_cast<uInt>(std::min<std::size_t>(bytes.Size() - done, UINT_MAX));
        crc = crc32(crc, bytes.Data() + done, count);
        done += count;
    }
    return crc == at.crc ? Unpacking::kWhole : Unpacking::kCrcMismatch;
}

}  // namespace archives
