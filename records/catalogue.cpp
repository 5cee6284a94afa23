// The catalogue's lines, members in a fixed order.
#include "records/catalogue.h"

#include "records/json_line.h"
#include "records/messages.h"

namespace records {

namespace catalogue {
namespace {

// A checksum, or null where the system could not give one.
void Checksum(JsonLine& line, const char* name, std::string_view text) {
    // An empty view covers both cases the callers pass: no checksums at all, and a SHA-1 that was
    // left as NULs. Either way the key stays in the line, with null as its value.
    if (text.empty()) {
        line.Null(name);
    } else {
        line.String(name, text);
    }
}

// The stored bytes as hexadecimal text, made in place.
template <std::size_t N>
void Hex(JsonLine& line, const char* name, const std::array<std::uint8_t, N>& bytes) {
    // Two digits a byte and no room for a NUL, so the view below must carry its length: bytes 41
    // 4A become the four characters "414a".
    char text[2 * N];
    WriteHex(bytes.data(), N, text);
    line.String(name, std::string_view(text, sizeof text));
}

// The catalogue's word for what became of a file.
const char* ResultWord(Result result) {
    switch (result) {
        case Result::kWritten:
            return "written";
        case Result::kUnchanged:
            return "unchanged";
        case Result::kKept:
            return "kept";
        case Result::kListed:
            return "listed";
        case Result::kReplaced:
            return "replaced";
        case Result::kError:
            return "error";
    }
    // Reached only by a value that is none of the enumerators above.
    return "";
}

// Where an image unpacked from an archive lies.
void Origin(JsonLine& line, const ImageOrigin& origin) {
    // An image that lies in no archive gets neither key, rather than empty values.
    if (origin.archives.empty()) return;
    line.Strings("archives", origin.archives);
    line.String("member", origin.member);
}

}  // namespace

// Writes straight to lines, not through Next(), and leaves holding as it was. The line has an
// error in place of size, checksums and disk count.
void CatalogueOutlet::ImageFailed(const ImageFailure& failure) {
    JsonLine line(lines);
    line.String("type", "image");
    line.String("path", failure.path);
    Origin(line, failure.origin);
    line.String("error", FailureText(failure));
}

void CatalogueOutlet::ImageOpened(const Image& image) {
    // Set anew for each image opened. While it is true, Next() sends disk and file lines to held,
    // and the image's own line is left to ImageSummed.
    holding = image.checksumsLater;
    if (!holding) WriteImage(image);
}

void CatalogueOutlet::ImageSummed(const Image& image) {
    // The order matters: the image's line goes into lines first, then the disk and file lines that
    // waited for it. Clearing held keeps them from being written again after the next image.
    holding = false;
    WriteImage(image);
    lines += held;
    held.clear();
}

void CatalogueOutlet::WriteImage(const Image& image) {
    JsonLine line(lines);
    line.String("type", "image");
    line.String("path", image.path);
    Origin(line, image.origin);
    line.Number("size", static_cast<std::int64_t>(image.size));
    Checksum(line, "crc32", image.checksums ? image.checksums->Crc32Text() : std::string_view());
    Checksum(line, "sha1", image.checksums ? image.checksums->Sha1Text() : std::string_view());
    line.Number("disks", static_cast<std::int64_t>(image.diskCount));
    if (image.problem != d88::D88::ImageProblem::kNone) {
        line.String("problem", ProblemText(image.problem));
    }
    if (image.bytesLeftAside) line.String("warning", BytesLeftAsideText());
}

void CatalogueOutlet::DiskListed(const Disk& disk) { WriteDisk(disk); }

void CatalogueOutlet::DiskWithoutVolume(const Disk& disk) {
    // Disk 0 of an image that holds no disk is no disk of the image.
    if (disk.index < disk.diskCount) WriteDisk(disk);
}

void CatalogueOutlet::VolumeStarts(const Disk& disk, const Place&) { WriteDisk(disk); }

// Shared by the three disk callbacks. Next() picks the target, so a disk's line never comes before
// the line of an image still waiting for its checksums.
void CatalogueOutlet::WriteDisk(const Disk& disk) {
    JsonLine line(Next());
    line.String("type", "disk");
    line.String("image", disk.image);
    line.Number("disk", static_cast<std::int64_t>(disk.index));
    // Without a header the line ends here, with the error as its last key; name, media and the
    // volume's figures are absent, not null.
    if (!disk.headerRead) {
        line.String("error", HeaderFailureText(disk));
        return;
    }
    line.String("name", disk.name);
    line.String("media", MediaName(disk.mediaType));
    line.Bool("write_protected", disk.writeProtected);
    line.Bool("tevi_dos", disk.HoldsVolume());
    // Null says there is no volume, which false would confuse with a directory that is incomplete.
    if (disk.HoldsVolume()) {
        line.Bool("directory_complete", disk.directoryComplete);
    } else {
        line.Null("directory_complete");
    }
    // The figure --disks shows, where it shows one.
    if (disk.HoldsVolume() && disk.freeBytes) {
        line.Number("free_bytes", *disk.freeBytes);
    } else {
        line.Null("free_bytes");
    }
    line.Numbers("directory_damaged_statuses", disk.directoryDamage.statuses);
}

void CatalogueOutlet::FileDone(const File& file, const Outcome& outcome) {
    const std::string name = NameAsText(file.name, file.encoding);
    const tevidos::DirEntry& entry = file.entry;
    JsonLine line(Next());
    line.String("type", "file");
    line.String("image", file.disk.image);
    line.Number("disk", static_cast<std::int64_t>(file.disk.index));
    line.Number("number", static_cast<std::int64_t>(entry.number));
    line.String("name", name);
    // The name above is decoded text; these keys keep the record's own bytes, whatever the
    // encoding chosen.
    Hex(line, "stored_name", entry.storedName);
    Hex(line, "stored_extension", entry.storedExtension);
    line.Number("start", entry.start);
    line.Number("end", entry.End());
    line.Number("size", static_cast<std::uint64_t>(entry.size));
    line.Number("unread_bytes", file.damage.unread);
    line.Number("damaged_bytes", file.damage.damaged.bytes);
    line.Numbers("damaged_statuses", file.damage.damaged.statuses);
    Checksum(line, "crc32", file.checksums ? file.checksums->Crc32Text() : std::string_view());
    Checksum(line, "sha1", file.checksums ? file.checksums->Sha1Text() : std::string_view());
    line.String("result", ResultWord(outcome.result));
    // A path that comes with an error result is left out, so a path is never given for such a
    // file.
    if (!outcome.path.empty() && outcome.result != Result::kError) {
        line.String("path", outcome.path);
    }
    // Tested apart from the result, so a line can carry an error beside any result word.
    if (outcome.failure != Failure::kNone) {
        line.String("error", FailureText(outcome, name));
    }
}

}  // namespace catalogue

}  // namespace records
