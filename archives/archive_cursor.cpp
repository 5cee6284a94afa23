// The walk through an archive and the archives inside it.
#include "archives/archive_cursor.h"

#include <algorithm>

#include "archives/archive_names.h"
#include "d88/image_file.h"
#include "records/image_names.h"
#include "records/messages.h"
#include "tevidos/file_name.h"

namespace archives {
namespace {

// Any one member is unpacked into memory up to what an image may take there.
constexpr std::size_t kMaxMember = d88::ImageFile::kMaxStreamedImage;

std::string JoinedWithColons(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ": ") + name;
    return joined;
}

std::string UnpackingText(Unpacking unpacking) {
    switch (unpacking) {
        case Unpacking::kWhole:
            break;
        case Unpacking::kCrcMismatch:
            return "its data is damaged (CRC mismatch)";
        case Unpacking::kDamaged:
            return "its data is damaged or cut short";
        case Unpacking::kPastDeclared:
            return "it does not unpack to the size its archive gives it";
        case Unpacking::kPastLimit:
            return "it unpacks to more than 128 MiB";
        case Unpacking::kEncrypted:
            return "it is encrypted";
        case Unpacking::kNoMemory:
            return "there is no memory to unpack it";
    }
    return {};
}

// Why a member named as an image or an archive is none that can be read; empty when it is.
std::string KindText(const Member& member) {
    switch (member.kind) {
        case MemberKind::kFile:
        case MemberKind::kFolder:
            break;
        case MemberKind::kSymbolicLink:
            return "it is a symbolic link, not a file";
        case MemberKind::kHardLink:
            return "it is a hard link, not a file";
        case MemberKind::kDevice:
            return "it is a device, not a file";
    }
    return member.encrypted ? "it is encrypted" : "";
}

// Why an archive could not be opened, after its name.
std::string OpenText(const ArchiveOpenError& error) {
    if (!error.formatReadElsewhere.empty()) {
        return error.formatReadElsewhere +
               " archives are read by the Linux build and by the page; unpack it with 7-Zip "
               "first";
    }
    if (error.unknownFormat) return "not an archive TEVIGRAB reads, or damaged";
    if (!error.missingLibrary.empty()) {
        return "archives are read with " + error.missingLibrary + ", which is not installed";
    }
    if (error.notRegularFile) return records::NotRegularFileText();
    return common::DescribeSystemError(error.error);
}

// Unpacks the member at hand, up to the size it declares or the limit.
Unpacking Unpack(ArchiveReader& reader, const Member& member, d88::MemoryImage& bytes) {
    const bool declaredLess = member.declaredSize && *member.declaredSize < kMaxMember;
    const std::size_t limit =
        declaredLess ? static_cast<std::size_t>(*member.declaredSize) : kMaxMember;
    const Unpacking unpacking = reader.Read(bytes, limit);
    bytes.Settle();
    return unpacking == Unpacking::kPastLimit && declaredLess ? Unpacking::kPastDeclared
                                                              : unpacking;
}

// Gives item the line that says why, when there is a reason: its path, then the reason.
void Fail(ArchiveItem& item, const std::string& why) {
    if (!why.empty()) item.problem = ItemPath(item) + ": " + why;
}

}  // namespace

struct ArchiveCursor::Level {
    d88::MemoryImage bytes;  // of an archive inside another, which its reader reads
    std::unique_ptr<ArchiveReader> reader;
    std::string name;                  // as the report names it
    std::vector<std::string> folders;  // the folders its members go in
    std::string lastMember;            // the path of the member read last, for a damage after it
};

std::string ItemPath(const ArchiveItem& item) {
    std::vector<std::string> names = item.archives;
    if (!item.member.empty()) names.push_back(item.member);
    return JoinedWithColons(names);
}

ArchiveCursor::ArchiveCursor(const std::string& given, const d88::ImageFile::FoundPlace& place)
    : path(given) {
    ArchiveOpenError error;
    auto level = std::make_unique<Level>();
    level->reader = ArchiveReader::OpenFile(path, place, error);
    if (!level->reader) {
        // Named as an image that cannot be opened is, or before why it is no archive read.
        openProblem = error.unknownFormat || !error.formatReadElsewhere.empty() ||
                              !error.missingLibrary.empty()
                          ? path + ": " + OpenText(error)
                          : records::CannotOpenText(path, OpenText(error));
        return;
    }
    level->name = path;
    level->folders = {ArchiveFolderName(path)};
    levels.push_back(std::move(level));
    ++opened;
}

ArchiveCursor::~ArchiveCursor() = default;

void ArchiveCursor::Begin(ArchiveItem& item, const std::string& memberText) const {
    item = ArchiveItem();
    for (const auto& level : levels) item.archives.push_back(level->name);
    item.member = memberText;
}

bool ArchiveCursor::Enter(d88::MemoryImage bytes, const std::string& memberText,
                          const std::vector<std::string>& folders, ArchiveItem& item) {
    auto level = std::make_unique<Level>();
    level->bytes = std::move(bytes);
    ArchiveOpenError error;
    level->reader = ArchiveReader::OpenBytes(level->bytes, error);
    if (!level->reader) {
        Begin(item, memberText);
        Fail(item, OpenText(error));
        return false;
    }
    level->name = memberText;
    level->folders = folders;
    levels.push_back(std::move(level));
    ++opened;
    return true;
}

bool ArchiveCursor::Next(ArchiveItem& item, bool withBytes, common::MemoryShare share) {
    if (!openProblem.empty()) {
        item = ArchiveItem();
        item.archives = {path};
        item.problem = openProblem;
        openProblem.clear();
        return true;
    }
    while (!levels.empty()) {
        Level& level = *levels.back();
        Member member;
        const Step step =
            level.reader->Next(member, withBytes ? Passing::kReadThrough : Passing::kSkip);
        if (step != Step::kMember) {
            const bool damaged = step == Step::kDamaged;
            if (damaged) {
                Begin(item, "");
                Fail(item, "the archive is damaged or cut short" +
                               (level.lastMember.empty() ? "" : " after " + level.lastMember));
            }
            levels.pop_back();
            if (damaged) return true;
            continue;
        }
        // A backslash separates, as Windows archivers write it, shown as every system shows it.
        std::string text = tevidos::ControlFreeText(MemberText(member.storedName));
        std::replace(text.begin(), text.end(), '\\', '/');
        level.lastMember = text;
        std::vector<std::string> names = MemberNames(MemberText(member.storedName));
        if (names.empty() || member.kind == MemberKind::kFolder) continue;
        const bool image = records::IsImageName(names.back());
        if (!image && !IsArchiveName(names.back())) continue;
        std::vector<std::string> folders = level.folders;
        for (std::size_t name = 0; name + 1 < names.size(); ++name) {
            folders.push_back(SafeMemberName(names[name]));
        }
        const std::string fileName = SafeMemberName(names.back());
        Begin(item, text);
        std::string why = KindText(member);
        if (image) {
            item.image = true;
            item.folders = std::move(folders);
            item.fileName = fileName;
            if (why.empty() && withBytes) {
                item.bytes = d88::MemoryImage(share);
                why = UnpackingText(Unpack(*level.reader, member, item.bytes));
            }
            Fail(item, why);
            return true;
        }
        if (why.empty() && levels.size() >= kMaxDepth) {
            why = "archives are opened " + std::to_string(kMaxDepth) +
                  " inside one another at most, and this one lies deeper";
        }
        d88::MemoryImage bytes(share);
        if (why.empty()) why = UnpackingText(Unpack(*level.reader, member, bytes));
        if (!why.empty()) {
            Fail(item, why);
            return true;
        }
        folders.push_back(ArchiveFolderName(fileName));
        if (!Enter(std::move(bytes), text, folders, item)) return true;
    }
    return false;
}

}  // namespace archives
