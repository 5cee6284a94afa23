// The catalogue's lines, made with nlohmann/json, members in a fixed order.
#include "catalogue.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace catalogue {
namespace {

using Object = nlohmann::ordered_json;

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 character at text[at]; 0 when none starts there.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

// A checksum, or null where the system could not give one.
Object Checksum(const std::string& text) { return text.empty() ? Object() : Object(text); }

Object Numbers(const std::vector<std::uint8_t>& numbers) {
    Object list = Object::array();
    for (const std::uint8_t number : numbers) list.push_back(number);
    return list;
}

// One line on standard output, at once: a catalogue read as it grows stays whole.
void Write(const Object& object) {
    const std::string line = object.dump() + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
    std::string valid;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = CharacterLength(text, at);
        if (length == 0) {
            valid += kReplacement;
            ++at;
        } else {
            valid.append(text.substr(at, length));
            at += length;
        }
    }
    return valid;
}

void WriteImage(const ImageEntry& image) {
    Object object;
    object["type"] = "image";
    object["path"] = ValidUtf8(image.path);
    object["size"] = image.size;
    object["crc32"] = Checksum(image.checksums.crc32);
    object["sha1"] = Checksum(image.checksums.sha1);
    object["disks"] = image.disks;
    Write(object);
}

void WriteImageError(const std::string& path, const std::string& error) {
    Object object;
    object["type"] = "image";
    object["path"] = ValidUtf8(path);
    object["error"] = ValidUtf8(error);
    Write(object);
}

void WriteDisk(const DiskEntry& disk) {
    Object object;
    object["type"] = "disk";
    object["image"] = ValidUtf8(disk.image);
    object["disk"] = disk.disk;
    if (!disk.error.empty()) {
        object["error"] = ValidUtf8(disk.error);
        Write(object);
        return;
    }
    object["name"] = ValidUtf8(disk.name);
    object["media"] = disk.media;
    object["write_protected"] = disk.writeProtected;
    object["tevi_dos"] = disk.teviDos;
    object["directory_complete"] =
        disk.directoryComplete ? Object(*disk.directoryComplete) : Object();
    object["directory_damaged_statuses"] = Numbers(disk.directoryDamagedStatuses);
    Write(object);
}

void WriteFile(const FileEntry& file) {
    Object object;
    object["type"] = "file";
    object["image"] = ValidUtf8(file.image);
    object["disk"] = file.disk;
    object["number"] = file.number;
    object["name"] = ValidUtf8(file.name);
    object["stored_name"] = HexText(file.storedName);
    object["stored_extension"] = HexText(file.storedExtension);
    object["start"] = file.start;
    object["end"] = file.end;
    object["size"] = file.size;
    object["unread_bytes"] = file.unreadBytes;
    object["damaged_bytes"] = file.damagedBytes;
    object["damaged_statuses"] = Numbers(file.damagedStatuses);
    object["crc32"] = Checksum(file.checksums.crc32);
    object["sha1"] = Checksum(file.checksums.sha1);
    object["result"] = file.result;
    if (!file.path.empty()) object["path"] = ValidUtf8(file.path);
    if (!file.error.empty()) object["error"] = ValidUtf8(file.error);
    Write(object);
}

}  // namespace catalogue
