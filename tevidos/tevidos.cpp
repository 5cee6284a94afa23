// Decoding the TEVI-DOS SystemArea: signature, directory walk, names and file ranges.
#include "tevidos/tevidos.h"

#include <algorithm>
#include <cstring>

#include "common/ascii_case.h"
#include "common/little_endian.h"
#include "tevidos/file_name.h"

namespace tevidos {
namespace {

// A padded text field: spaces dropped wherever they stand, a NUL ends the text.
std::string FieldText(const std::uint8_t* field, std::size_t length) {
    std::string text;
    for (const std::uint8_t* byte = field; byte != field + length && *byte != 0; ++byte) {
        if (*byte != ' ') text.push_back(static_cast<char>(*byte));
    }
    return text;
}

}  // namespace

bool HasSignature(const std::uint8_t* systemArea) {
    return std::memcmp(systemArea, kSignature.data(), kSignature.size()) == 0;
}

Directory ReadDirectory(const std::uint8_t* systemArea, const AreaCoverage& read) {
    Directory directory;
    std::uint64_t start = 0;
    for (std::size_t index = 0; index < kMaxRecords; ++index) {
        const std::size_t at = kDirectoryOffset + index * kRecordSize;
        // A record the disk did not deliver is zeros, not an empty file.
        if (read.BytesRead(at, at + kRecordSize) != kRecordSize) {
            directory.complete = false;
            break;
        }
        directory.bytesUsed = at + kRecordSize;
        const std::uint8_t* record = systemArea + at;
        if (record[0] == kEndMarker) break;

        DirEntry entry;
        entry.number = static_cast<int>(index) + 1;
        entry.name = FieldText(record, kNameLength);
        entry.extension = FieldText(record + kExtensionAt, kExtensionLength);
        entry.size = common::le::Read24(record + kSizeAt);
        std::copy_n(record, kNameLength, entry.storedName.begin());
        std::copy_n(record + kExtensionAt, kExtensionLength, entry.storedExtension.begin());
        entry.start = start;
        start += entry.size;
        directory.entries.push_back(std::move(entry));
    }
    return directory;
}

void DecodeNames(Directory& directory, NameEncoding encoding) {
    for (DirEntry& entry : directory.entries) {
        entry.name = NameText(entry.name, encoding);
        entry.extension = NameText(entry.extension, encoding);
        entry.nameEncoding = encoding;
    }
}

std::string ListedName(const std::uint8_t* name, const std::uint8_t* extension,
                       NameEncoding encoding) {
    DirEntry entry;
    entry.name = NameText(FieldText(name, kNameLength), encoding);
    entry.extension = NameText(FieldText(extension, kExtensionLength), encoding);
    entry.nameEncoding = encoding;
    return OutputName(entry);
}

std::string OutputName(const DirEntry& entry) {
    return UndottedName(SafeFileName(entry.name + '.' + entry.extension, entry.nameEncoding));
}

bool NamedLikeAFolder(const DirEntry& entry) {
    // No rule of safe names makes or takes a dot.
    return IsDotName(entry.name + '.' + entry.extension);
}

std::string ListedExtension(const DirEntry& entry) {
    // The rules of safe names replace byte for byte, and only put something before the name.
    const std::string name = OutputName(entry);
    return name.substr(name.size() - entry.extension.size());
}

bool SameExtension(std::string_view extension, std::string_view wanted) {
    return std::equal(
        extension.begin(), extension.end(), wanted.begin(), wanted.end(),
        [](char a, char b) { return common::ascii::Upper(a) == common::ascii::Upper(b); });
}

BufferRange FileRange(const DirEntry& entry) {
    return {std::min<std::uint64_t>(entry.start, kDataBufferSize),
            std::min<std::uint64_t>(entry.End(), kDataBufferSize)};
}

}  // namespace tevidos
