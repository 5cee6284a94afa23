// The volume writer: files in directory order, laid out back to back as the reader expects
// to find them.
#include "tevidos/volume_writer.h"

#include <algorithm>
#include <cstring>

namespace tevidos {
namespace {

// Lowest byte first, as Read24 expects: 012345h is stored as 45h, 23h, 01h. Bits above the 24th
// are dropped, so the value must not exceed kMaxFileSize.
void Put24(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
}

}  // namespace

Volume Volume::Of(const std::uint8_t* systemArea, const std::uint8_t* dataArea,
                  const Directory& directory) {
    Volume volume;
    for (const DirEntry& entry : directory.entries) {
        // The directory must have been read from this same systemArea, for the entry's number
        // leads back to its record: number 1 lies at offset 32, number 3 at 64. The name is copied
        // from there because entry.name has lost its spaces and may be decoded.
        const std::uint8_t* record = systemArea + kDirectoryOffset +
                                     static_cast<std::size_t>(entry.number - 1) * kRecordSize;
        VolumeFile file;
        std::copy_n(record, kNameLength, file.name.name.begin());
        std::copy_n(record + kExtensionAt, kExtensionLength, file.name.extension.begin());
        file.byte11 = record[kFirstUninterpretedAt];
        file.byte15 = record[kSecondUninterpretedAt];
        // A file reaching past the area is cut: one of 100 bytes starting at 1,410,000 keeps 48,
        // as the area ends at 1,410,048. One starting beyond the end gets start equal to end, and
        // so no bytes.
        const std::uint64_t end = std::min<std::uint64_t>(entry.End(), kDataAreaSize);
        const std::uint64_t start = std::min<std::uint64_t>(entry.start, end);
        file.bytes.assign(dataArea + start, dataArea + end);
        volume.files.push_back(std::move(file));
    }
    return volume;
}

std::optional<std::size_t> Volume::Find(const StoredName& name) const {
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (SameName(files[index].name, name)) return index;
    }
    return std::nullopt;
}

std::uint64_t Volume::UsedBytes() const {
    std::uint64_t used = 0;
    for (const VolumeFile& file : files) used += file.bytes.size();
    return used;
}

std::string Volume::LimitProblem() const {
    // The limit is 317: (5120 - 32) / 16 gives 318 records, and the end marker needs one.
    if (files.size() > kMaxFiles) {
        return std::to_string(files.size()) + " files, where a volume holds at most " +
               std::to_string(kMaxFiles);
    }
    for (const VolumeFile& file : files) {
        // Such a file would also fail the total below; testing it first lets the message name the
        // file.
        if (file.bytes.size() > kMaxFileSize) {
            return file.name.Listed(NameEncoding::kStored) + " has " +
                   std::to_string(file.bytes.size()) + " bytes, where a file holds at most " +
                   std::to_string(kMaxFileSize) + " (FFFFFFh)";
        }
    }
    const std::uint64_t used = UsedBytes();
    if (used > kDataAreaSize) {
        return std::to_string(used) + " bytes of files, where the data area holds " +
               std::to_string(kDataAreaSize) + " (" + std::to_string(used - kDataAreaSize) +
               " too many)";
    }
    return {};
}

// Nothing is bounded here, so LimitProblem must be empty beforehand. A record stores no start: the
// reader sums the sizes before it, so at must advance by exactly the size written.
void Volume::Compose(std::uint8_t* systemArea, std::uint8_t* dataArea) const {
    std::uint8_t* record = systemArea + kDirectoryOffset;
    std::size_t at = 0;
    for (const VolumeFile& file : files) {
        std::copy(file.name.name.begin(), file.name.name.end(), record);
        std::copy(file.name.extension.begin(), file.name.extension.end(), record + kExtensionAt);
        record[kFirstUninterpretedAt] = file.byte11;
        Put24(record + kSizeAt, static_cast<std::uint32_t>(file.bytes.size()));
        record[kSecondUninterpretedAt] = file.byte15;
        record += kRecordSize;
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!file.bytes.empty()) std::memcpy(dataArea + at, file.bytes.data(), file.bytes.size());
        at += file.bytes.size();
    }
    // Only the first byte of the record after the last says anything.
    record[0] = kEndMarker;
}

void StartVolume(std::uint8_t* systemArea) {
    std::fill(systemArea, systemArea + kSystemAreaSize, std::uint8_t{0});
    std::copy(kSignature.begin(), kSignature.end(), systemArea);
    // With the marker in the first record, ReadDirectory stops at once and finds no entries.
    systemArea[kDirectoryOffset] = kEndMarker;
}

Added AddFile(Volume& volume, VolumeFile file, bool keepOld) {
    const std::optional<std::size_t> existing = volume.Find(file.name);
    if (!existing) {
        volume.files.push_back(std::move(file));
        return Added::kAdded;
    }
    // Nothing in the volume has changed by this point, and file is simply dropped.
    if (keepOld) return Added::kKept;
    VolumeFile& replaced = volume.files[*existing];
    // The record keeps what nothing interprets; the name takes the case given.
    file.byte11 = replaced.byte11;
    // Both bytes must be taken before the assignment below overwrites the old file.
    file.byte15 = replaced.byte15;
    // The index stays the same, so the directory order does too; the files behind shift only when
    // Compose lays them out.
    replaced = std::move(file);
    return Added::kReplaced;
}

}  // namespace tevidos
