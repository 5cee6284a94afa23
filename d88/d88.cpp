// The D88 reader: disk indexing, disk selection and sector lookup by ID.
#include "d88/d88.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "common/little_endian.h"
#include "d88/d88_layout.h"

namespace d88 {

namespace {

using layout::kDataLengthAt;
using layout::kDiskSizeAt;
using layout::kMediaTypeAt;
using layout::kSectorCountAt;
using layout::kStatusAt;
using layout::kTrackTableAt;
using layout::kWriteProtectAt;

// Header fields are unsigned on disk; the reader keeps them as 32-bit signed values.
std::int32_t AsSigned32(std::uint32_t value) {
    return value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
               ? static_cast<std::int32_t>(value - 0x80000000u) +
                     std::numeric_limits<std::int32_t>::min()
               : static_cast<std::int32_t>(value);
}

bool ReadExactly(ImageFile& file, std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
    return file.ReadAt(offset, bytes, count) == count;
}

// A disk header is read at its size when the disks are indexed: the disks of an image lie
// far apart, and nothing else of a disk is read then.
bool ReadHeader(ImageFile& file, std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
    return file.ReadAlone(offset, bytes, count) == count;
}

}  // namespace

D88::D88() = default;

void D88::Close() {
    file.reset();
    indexedTrack = -1;
    diskCount = 0;
}

bool D88::Open(const char* path, common::MemoryShare memory, const ImageFile::FoundPlace& place) {
    Close();
    if (path == nullptr) {
        mediaType = -1;
        return true;
    }
    ImageFile::Opened opened = ImageFile::Open(path, memory, place);
    file = std::move(opened.file);
    openError = opened.error;
    if (!file) return false;
    IndexDisks();
    return true;
}

void D88::OpenInPlace(const std::vector<std::uint8_t>& bytes) {
    Close();
    openError = {};
    file = ImageFile::View(bytes.data(), bytes.size());
    IndexDisks();
}

bool D88::Open(MemoryImage bytes, common::MemoryShare memory) {
    Close();
    ImageFile::Opened opened = ImageFile::Hold(std::move(bytes), memory);
    file = std::move(opened.file);
    openError = opened.error;
    if (!file) return false;
    IndexDisks();
    return true;
}

void D88::IndexDisks() {
    // Disks lie back to back, each as long as its own header says.
    std::int64_t offset = 0;
    std::uint8_t header[kDiskHeaderSize];
    while (diskCount < kMaxDisks) {
        diskOffset[static_cast<unsigned>(diskCount)] = offset;
        if (!ReadHeader(*file, offset, header, sizeof header)) break;
        ++diskCount;
        offset += common::le::Read32(header + kDiskSizeAt);
    }
}

D88::ImageProblem D88::Problem() const {
    if (!file) return ImageProblem::kNone;
    const std::int64_t length = file->Length();
    if (length == 0) return ImageProblem::kEmpty;
    // Files people keep beside their images, by the bytes they begin with.
    static constexpr struct {
        std::array<std::uint8_t, 4> start;
        std::size_t length;
        ImageProblem problem;
    } kSignatures[] = {{{'P', 'K', 3, 4}, 4, ImageProblem::kZipArchive},
                       {{0xFF, 0xD8, 0xFF}, 3, ImageProblem::kJpegImage},
                       {{0x89, 'P', 'N', 'G'}, 4, ImageProblem::kPngImage}};
    std::uint8_t start[4] = {};
    const std::size_t got = file->ReadAt(0, start, sizeof start);
    for (const auto& signature : kSignatures) {
        if (got >= signature.length &&
            std::equal(start, start + signature.length, signature.start.begin())) {
            return signature.problem;
        }
    }
    if (diskCount == 0) return ImageProblem::kShorterThanHeader;
    // Every disk lies where the one before it ends, so the last one's end is the furthest.
    std::uint8_t header[kDiskHeaderSize];
    const std::int64_t last = diskOffset[static_cast<unsigned>(diskCount - 1)];
    if (!ReadHeader(*file, last, header, sizeof header)) return ImageProblem::kNone;
    return last + common::le::Read32(header + kDiskSizeAt) > length
               ? ImageProblem::kDiskSizeBeyondFile
               : ImageProblem::kNone;
}

void D88::DeselectDisk() {
    indexedTrack = -1;
    diskBase = -1;
    mediaType = -1;
    writeProtect = 0;
    diskSize = 0;
    diskName.fill('\0');
}

bool D88::SelectDisk(int index) {
    if (!file) return false;
    DeselectDisk();
    if (index < 0 || index >= diskCount) return false;

    const std::int64_t base = diskOffset[static_cast<unsigned>(index)];
    std::uint8_t header[kDiskHeaderSize];
    // Through the window: the disk's first track, read next, follows its header.
    if (!ReadExactly(*file, base, header, sizeof header)) return false;
    for (unsigned track = 0; track < kTrackCount; ++track) {
        trackOffset[track] = AsSigned32(common::le::Read32(header + kTrackTableAt + 4 * track));
    }
    diskBase = base;
    mediaType = header[kMediaTypeAt];
    writeProtect = header[kWriteProtectAt];
    diskSize = AsSigned32(common::le::Read32(header + kDiskSizeAt));
    const std::uint8_t* nameEnd = std::find(header, header + kDiskNameLength, std::uint8_t{0});
    std::memcpy(diskName.data(), header, static_cast<std::size_t>(nameEnd - header));
    return true;
}

void D88::SetSectorRange(int first, int last) {
    firstSector = first;
    lastSector = last;
}

void D88::IndexTrack(int track) {
    indexedTrack = track;
    trackSectors.clear();
    std::int64_t at = diskBase + trackOffset[static_cast<unsigned>(track)];
    std::uint8_t header[kSectorHeaderSize];
    // The count is taken afresh from every header, so the position may run past it; a
    // header of count 0, the end of the file or the most headers any count can name
    // ends the track then.
    for (int position = 0; position < kMaxSectorHeaders; ++position) {
        if (!ReadExactly(*file, at, header, sizeof header)) return;
        at += kSectorHeaderSize;
        const int sectorCount = common::le::Read16(header + kSectorCountAt);
        const int dataLength = common::le::Read16(header + kDataLengthAt);
        if (sectorCount == 0) return;
        trackSectors.push_back(
            {{header[0], header[1], header[2], header[3]}, at, dataLength, header[kStatusAt]});
        at += dataLength;
        if (sectorCount - 1 == position) return;
    }
}

std::optional<D88::SectorData> D88::FindSector(int track, int c, int h, int r, int n) {
    if (!file || diskBase < 0 || track < 0 || track >= kTrackCount) return std::nullopt;
    // An offset of 2^31 or more reads as negative: it would reach before the disk, into
    // another, so it counts as absent too.
    const std::int32_t offset = trackOffset[static_cast<unsigned>(track)];
    if (offset <= 0 || offset > diskSize) return std::nullopt;

    if (track != indexedTrack) IndexTrack(track);
    for (const IndexedSector& sector : trackSectors) {
        if (sector.id[0] == c && sector.id[1] == h && sector.id[2] == r && sector.id[3] == n) {
            return SectorData{sector.dataAt, sector.dataLength, sector.status};
        }
    }
    return std::nullopt;
}

int D88::ReadSector(int track, int c, int h, int r, int n, std::uint8_t* buffer, int length) {
    lastSectorStatus = -1;
    const std::optional<SectorData> sector = FindSector(track, c, h, r, n);
    if (!sector) return 0;
    const int wanted = std::clamp(length, 0, sector->length);
    lastSectorStatus = sector->status;
    return static_cast<int>(file->ReadAt(sector->at, buffer, static_cast<std::size_t>(wanted)));
}

int D88::ReadSectors(int track, int c, int h, int r, int n, std::uint8_t* buffer, int length) {
    // No sector has a size code outside one byte, so such a run fails at its first step;
    // the bound also keeps the shift below defined.
    if (n < 0 || n > 255) return 0;
    const int step = n < 24 ? 128 << n : std::numeric_limits<int>::max();

    int done = 0;
    for (SectorPlace sector{track, c, h, r}; done < length; sector = NextSector(sector)) {
        const int wanted = std::min(step, length - done);
        if (ReadSector(sector.track, sector.c, sector.h, sector.r, n, buffer + done, wanted) <
            wanted) {
            break;
        }
        done += wanted;
    }
    return done;
}

D88::SectorPlace D88::NextSector(SectorPlace sector) const {
    if (sector.r != lastSector) return {sector.track, sector.c, sector.h, sector.r + 1};
    // The track index steps on its own, as the caller gave it.
    return sector.h == 0 ? SectorPlace{sector.track + 1, sector.c, 1, firstSector}
                         : SectorPlace{sector.track + 1, sector.c + 1, 0, firstSector};
}

}  // namespace d88
