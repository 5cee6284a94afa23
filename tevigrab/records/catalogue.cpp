// The catalogue's lines, made with nlohmann/json, members in a fixed order.
#include "catalogue.h"

#include <nlohmann/json.hpp>

namespace catalogue {
namespace {

using Object = nlohmann::ordered_json;

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 character at text[at]; 0 when none starts there.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    // The caller must keep at below text.size(), as the loop in ValidUtf8 does; there is no check
    // here.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t length = 0;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 A0 80 is U+0800, the first character that needs three bytes; ED A0 80 would be
        // U+D800, the first surrogate, so ED stops at 9F.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 80 80 is U+10000, the first that needs four bytes, and F4 8F BF BF is U+10FFFF,
        // the last there is.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A character cut off by the end of the text counts as none; this also keeps the loop below
    // from reading past the end.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        // Only the second byte has the narrowed range; the third and fourth take the full 80 to
        // BF.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

// A checksum, or null where the system could not give one.
Object Checksum(const std::string& text) { return text.empty() ? Object() : Object(text); }

Object Numbers(const std::vector<std::uint8_t>& numbers) {
    // Made as an array from the start, so that no numbers give [] and not null, which a plain
    // Object would be.
    Object list = Object::array();
    for (const std::uint8_t number : numbers) list.push_back(number);
    return list;
}

// One line of the catalogue.
void Write(const Object& object, std::string& lines) {
    // dump() without an indent keeps the object on one line and escapes line breaks inside
    // strings. It throws on a string that is not valid UTF-8, which is why names, paths and error
    // texts go through ValidUtf8 first.
    lines += object.dump();
    lines += '\n';
}

// The catalogue's word for what became of a file.
const char* ResultWord(records::Result result) {
    switch (result) {
        case records::Result::kWritten:
            return "written";
        case records::Result::kUnchanged:
            return "unchanged";
        case records::Result::kKept:
            return "kept";
        case records::Result::kListed:
            return "listed";
        case records::Result::kError:
            return "error";
    }
    return "";
}

}  // namespace

// Copies whole characters and moves a single byte past a bad one, so that reading falls into step
// again at the next lead byte. "A" followed by E3 81 at the end gives "A" and two U+FFFD: E3 lacks
// its third byte, and 81 begins nothing.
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

void CatalogueOutlet::ImageFailed(const records::ImageFailure& failure) {
    Object object;
    object["type"] = "image";
    object["path"] = ValidUtf8(failure.path);
    object["error"] = ValidUtf8(records::FailureText(failure));
    Write(object, lines);
}

void CatalogueOutlet::ImageOpened(const records::Image& image) {
    Object object;
    object["type"] = "image";
    object["path"] = ValidUtf8(image.path);
    object["size"] = image.size;
    // Without checksums the empty string becomes null in Checksum, so both members stand in the
    // line of every opened image.
    object["crc32"] = Checksum(image.checksums ? image.checksums->crc32 : std::string());
    object["sha1"] = Checksum(image.checksums ? image.checksums->sha1 : std::string());
    object["disks"] = image.diskCount;
    if (image.problem != D88::ImageProblem::kNone) {
        object["problem"] = records::ProblemText(image.problem);
    }
    Write(object, lines);
}

void CatalogueOutlet::DiskListed(const records::Disk& disk) { WriteDisk(disk); }

void CatalogueOutlet::DiskWithoutVolume(const records::Disk& disk) {
    // Disk 0 of an image that holds no disk is no disk of the image.
    if (disk.index < disk.diskCount) WriteDisk(disk);
}

// The line is written as the volume starts, so it stands ahead of the lines of files reported
// after it.
void CatalogueOutlet::VolumeStarts(const records::Disk& disk, const records::Place&) {
    WriteDisk(disk);
}

void CatalogueOutlet::WriteDisk(const records::Disk& disk) {
    Object object;
    object["type"] = "disk";
    object["image"] = ValidUtf8(disk.image);
    object["disk"] = disk.index;
    // Without a header there is no name, media type or volume to tell of, so the line ends with
    // the reason.
    if (!disk.headerRead) {
        object["error"] = ValidUtf8(records::HeaderFailureText(disk));
        Write(object, lines);
        return;
    }
    object["name"] = ValidUtf8(disk.name);
    object["media"] = records::MediaName(disk.mediaType);
    object["write_protected"] = disk.writeProtected;
    object["tevi_dos"] = disk.HoldsVolume();
    // null says that there is no TEVI-DOS directory at all, which false would confuse with one
    // that breaks off.
    object["directory_complete"] = disk.HoldsVolume() ? Object(disk.directoryComplete) : Object();
    object["directory_damaged_statuses"] = Numbers(disk.directoryDamage.statuses);
    Write(object, lines);
}

void CatalogueOutlet::FileDone(const records::File& file, const records::Outcome& outcome) {
    // Summed here from the bytes the image gives, whatever the outcome, so that a file only listed
    // or not written has its checksums too.
    const Checksums checksums = ChecksumsOf(file.bytes, file.count);
    const std::string name = NameAsText(file.name, file.encoding);
    Object object;
    object["type"] = "file";
    object["image"] = ValidUtf8(file.disk.image);
    object["disk"] = file.disk.index;
    object["number"] = file.entry.number;
    object["name"] = ValidUtf8(name);
    // The name bytes in hexadecimal keep exactly what the disk holds, even where decoding or
    // ValidUtf8 changes the readable name: 41 42 becomes "4142".
    object["stored_name"] =
        HexText(std::string(file.entry.storedName.begin(), file.entry.storedName.end()));
    object["stored_extension"] =
        HexText(std::string(file.entry.storedExtension.begin(), file.entry.storedExtension.end()));
    object["start"] = file.entry.start;
    object["end"] = file.entry.End();
    object["size"] = file.entry.size;
    object["unread_bytes"] = file.damage.unread;
    object["damaged_bytes"] = file.damage.damaged.bytes;
    object["damaged_statuses"] = Numbers(file.damage.damaged.statuses);
    object["crc32"] = Checksum(checksums.crc32);
    object["sha1"] = Checksum(checksums.sha1);
    object["result"] = ResultWord(outcome.result);
    // An error leaves the path out even where the outcome has one.
    if (!outcome.path.empty() && outcome.result != records::Result::kError) {
        object["path"] = ValidUtf8(outcome.path);
    }
    if (outcome.failure != records::Failure::kNone) {
        object["error"] = ValidUtf8(records::FailureText(outcome, name));
    }
    Write(object, lines);
}

}  // namespace catalogue
