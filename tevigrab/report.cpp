// The report's lines, made from the walk's records.
#include "tevigrab/report.h"

#include <cstdio>
#include <vector>

#include "common/paths.h"
#include "records/messages.h"
#include "tevidos/tevidos.h"
#include "tevigrab/messages.h"

namespace tevigrab {

namespace report {
namespace {

// Names are listed left-aligned in this many columns, disk names in the disk list in 16.
constexpr std::size_t kNameColumns = 12;
constexpr std::size_t kDiskNameColumns = d88::D88::kDiskNameLength;

// The widths are those of DiskListed's rows: four digits and a space, 16 columns of name and a
// space, five for the media, nine for the protection. The six spaces after "yes" there bring the
// free bytes under "free".
constexpr char kDiskListHeader[] = "disk name             media protected TEVI-DOS free";

// True when a name left as stored holds bytes a UTF-8 terminal cannot show as the disk
// meant them.
bool HasHighBytes(const std::string& name) {
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

// Appends name, then spaces up to columns terminal columns.
void AppendPadded(std::string& text, console::Stream stream, const std::string& name,
                  tevidos::NameEncoding encoding, std::size_t columns) {
    // Padding goes by terminal columns, not bytes, since the two differ for names beyond ASCII. A
    // name wider than columns is neither cut nor padded.
    console::AppendName(text, stream, name, encoding);
    for (std::size_t used = tevidos::NameColumns(name, encoding); used < columns; ++used)
        text += ' ';
}

}  // namespace

Counts& Counts::operator+=(const Counts& more) {
    images += more.images;
    archives += more.archives;
    volumes += more.volumes;
    disks += more.disks;
    written += more.written;
    unchanged += more.unchanged;
    kept += more.kept;
    listed += more.listed;
    withWarnings += more.withWarnings;
    errors += more.errors;
    warnings += more.warnings;
    // A flag, not a sum: one such name in either part is enough.
    namesWithHighBytes = namesWithHighBytes || more.namesWithHighBytes;
    return *this;
}

// starting must hold something to call: FileStarts calls it without a check, and an empty
// std::function would throw.
ReportOutlet::ReportOutlet(const Style& shown, std::string& made, std::string& noted,
                           std::function<void()> starting)
    : style(shown), text(made), notes(noted), fileStarting(std::move(starting)) {}

// For the listing alone: without style.listing nothing is added, while Error and Warning add their
// lines and count them either way.
void ReportOutlet::Line(std::string_view line) {
    if (!style.listing) return;
    console::AppendText(text, line);
    text += '\n';
}

void ReportOutlet::Error(const std::string& line) {
    ++counts.errors;
    console::AppendText(text, "error: " + line);
    text += '\n';
}

void ReportOutlet::Warning(const std::string& line) {
    ++counts.warnings;
    console::AppendText(text, "warning: " + line);
    text += '\n';
}

// Notes gather in a string apart from the report's text and count as neither errors nor warnings.
void ReportOutlet::Note(const std::string& line) {
    console::AppendText(notes, "TEVIGRAB: note: " + line);
    notes += '\n';
}

void ReportOutlet::FileProblem(const char* kind, const records::File& file,
                               const std::string& before, const std::string& after) {
    // The first letter of kind picks the counter: "error" raises errors, anything else warnings.
    ++(kind[0] == 'e' ? counts.errors : counts.warnings);
    console::AppendText(text, std::string(kind) + ": " + About(file.disk) + before);
    // The name goes through AppendName with its encoding, unlike the words around it, so the line
    // is put together here and not handed to Warning as one string.
    console::AppendName(text, style.stream, file.name, file.encoding);
    console::AppendText(text, after);
    text += '\n';
}

std::string ReportOutlet::About(const records::Disk& disk) const {
    // A listing shows its lines under the disk they belong to, so they need no prefix. Without
    // one, disk 2 of an image of several gives "a.d88 disk 2: ", and the only disk of an image
    // "a.d88: ".
    if (style.listing) return {};
    return disk.image + (disk.diskCount > 1 ? " disk " + std::to_string(disk.index) : "") + ": ";
}

void ReportOutlet::BeforeDisk() {
    // Puts a blank line between the disks of an image but none before the first; ImageStarts sets
    // the count back to 0.
    if (disksShown++ > 0) Line("");
}

void ReportOutlet::FolderUnread(const std::string& path, const std::string& reason) {
    Error(records::FolderFailureText(false, path, reason));
}

void ReportOutlet::FolderWithoutImages(const std::string& path) {
    Warning(records::HoldsNoImageText(path));
}

void ReportOutlet::BrokenLink(const std::string& path, const std::string& reason) {
    Warning(records::BrokenLinkText(path, reason));
}

void ReportOutlet::ArchiveUnread(const std::string& line) { Error(line); }

void ReportOutlet::ImageStarts(const std::string&) {
    // Counted as it starts, so an image that then fails to open is counted too.
    ++counts.images;
    // These four belong to a single image. Left over from the one before, they would make
    // ImageEnds explain a problem this image does not have.
    disksShown = 0;
    noD88 = false;
    reasonTold = false;
    problem = d88::D88::ImageProblem::kNone;
    // With -x every image's report begins after a blank line.
    if (style.eachImage) Line("");
}

void ReportOutlet::ImageFailed(const records::ImageFailure& failure) {
    Error(records::FailureText(failure));
    // With -x a folder given is searched; without, it may have been meant so.
    if (failure.error.folder && !style.eachImage) {
        console::AppendText(text, records::FolderHint(failure.path));
        text += '\n';
    }
}

void ReportOutlet::ImageOpened(const records::Image& image) {
    // Without -x the line follows the open, as it always has.
    if (!style.eachImage) Line("");
    // zcat, too, reads the image and warns.
    if (image.bytesLeftAside) Warning(image.path + ": " + records::BytesLeftAsideText());
    if (image.problem == d88::D88::ImageProblem::kNone) return;
    // Kept because the reason is worded later, by NoImage or ImageEnds. noD88 is set only for
    // problems that mean the file is no image at all.
    problem = image.problem;
    noD88 = records::IsNoImage(image.problem);
    // A cut image may still hold whole files: they are checked, and this said first.
    if (style.test && !noD88) Warning(image.path + ": " + records::ProblemText(problem));
}

void ReportOutlet::NoImage(const std::string& path) {
    // Keeps ImageEnds from giving the same reason a second time as a note.
    reasonTold = true;
    Error(path + ": " + records::NotD88ImageText(problem));
}

void ReportOutlet::NoSuchDisk(const records::Image& image, int) {
    Error(records::NoSuchDiskText(image));
}

void ReportOutlet::DisksStart(const records::Image& image) {
    // Its end says why there is nothing to list.
    if (image.diskCount == 0) return;
    if (style.severalImages) Line(image.path);
    Line(kDiskListHeader);
}

void ReportOutlet::DiskListed(const records::Disk& disk) {
    // Counted ahead of the checks below, so that a disk with an unreadable header, or one met
    // without a listing, is in the total as well.
    ++counts.disks;
    if (disk.HoldsVolume()) ++counts.volumes;
    if (!disk.headerRead) {
        Error(About(disk) + records::HeaderFailureText(disk));
        return;
    }
    if (!style.listing) return;
    char number[16];
    std::snprintf(number, sizeof number, "%4d ", disk.index);
    text += number;
    AppendPadded(text, style.stream, disk.name, disk.encoding, kDiskNameColumns);
    char columns[64];
    std::snprintf(columns, sizeof columns, " %-5s %-9s %s",
                  records::MediaName(disk.mediaType).c_str(), YesNo(disk.writeProtected),
                  YesNo(disk.HoldsVolume()));
    text += columns;
    // The bytes a file added may have, for a volume whose directory ends.
    if (disk.HoldsVolume() && disk.freeBytes) text += "      " + std::to_string(*disk.freeBytes);
    text += '\n';
}

void ReportOutlet::DiskWithoutVolume(const records::Disk& disk) {
    BeforeDisk();
    // First of the cases, since a disk that could not be read cannot be said to lack a volume.
    if (disk.readError) {
        Error(records::ReadFailureText(disk, disk.readError));
        return;
    }
    // One disk of several without a volume is no error, as another may hold one; ImageEnds gives
    // the error when none does.
    if (disk.oneOfSeveral) {
        Line(disk.image + " disk " + std::to_string(disk.index) + ": " + records::NotTeviDosText());
        return;
    }
    // When testing, a file that is no D88 image gets that reason, which says more than the lack of
    // a TEVI-DOS volume.
    if (noD88 && style.test) {
        NoImage(disk.image);
    } else if (style.eachImage || !style.listing) {
        // The image is named where several may be reported or where no listing shows which one is
        // meant.
        Error(disk.image + ": " + records::NotTeviDosText());
    } else {
        Error(records::NotTeviDosText());
    }
}

void ReportOutlet::VolumeRefused(const records::Disk& disk, const records::Refusal& refusal) {
    BeforeDisk();
    // A refusal whose text already names the image gets no prefix, which would name it twice.
    Error((refusal.namesImage ? std::string() : About(disk)) + refusal.text);
    if (!refusal.hint.empty()) {
        console::AppendText(text, refusal.hint);
        text += '\n';
    }
}

void ReportOutlet::VolumeStarts(const records::Disk& disk, const records::Place& place) {
    ++counts.volumes;
    BeforeDisk();
    if (!style.eachImage) return;
    // An empty folder means that nothing is being extracted. Otherwise the line reads like
    // "Extracting a.d88 disk 2 into out", with the disk's number only when there are several or
    // one was asked for.
    std::string line = (place.folder.empty() ? "Listing " : "Extracting ") + disk.image;
    if (disk.oneOfSeveral || style.diskAsked) line += " disk " + std::to_string(disk.index);
    if (!place.folder.empty()) line += " into " + place.folder;
    Line(line);
}

void ReportOutlet::FileStarts(const records::File& file) {
    // Only names shown as stored matter here. The flag is for the whole run, so no later file or
    // image clears it.
    if (file.encoding == tevidos::NameEncoding::kStored && HasHighBytes(file.name)) {
        counts.namesWithHighBytes = true;
    }
    if (style.listing) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d ", file.entry.number);
        text += number;
        AppendPadded(text, style.stream, file.name, file.encoding, kNameColumns);
        char place[64];
        // The casts match the long long formats whatever integer types the entry's fields have.
        // Eight digits are a minimum: a larger address widens the row and is not cut.
        std::snprintf(place, sizeof place, " %08llX-%08llX (%llu)\n",
                      static_cast<unsigned long long>(file.entry.start),
                      static_cast<unsigned long long>(file.entry.End()),
                      static_cast<unsigned long long>(file.entry.size));
        text += place;
    }
    // Called with or without a listing, and only after the file's row is in text, so that whatever
    // it does finds the row complete.
    fileStarting();
}

// A file with both unread and damaged bytes gets two warning lines and raises warnings by two; the
// result lets FileDone count the file itself in withWarnings.
bool ReportOutlet::WarnOfDamage(const records::File& file) {
    if (file.damage.unread > 0) {
        FileProblem("warning", file, "", records::UnreadBytesText(file, style.test));
    }
    if (file.damage.damaged.bytes > 0) {
        FileProblem("warning", file, "", records::DamagedBytesText(file));
    }
    return file.damage.Any();
}

void ReportOutlet::FileDone(const records::File& file, const records::Outcome& outcome) {
    bool warned = false;
    if (tevidos::NamedLikeAFolder(file.entry)) {
        FileProblem("warning", file, records::NamedLikeAFolderText(file.entry), "");
        warned = true;
    }
    switch (outcome.result) {
        case records::Result::kError:
            // A file that could not even be made is no file whose bytes matter.
            if (outcome.failure != records::Failure::kCreate) warned = WarnOfDamage(file);
            if (outcome.failure != records::Failure::kNone) {
                // The catalogue's words, the name as this stream shows names.
                std::string name;
                console::AppendName(name, style.stream, file.name, file.encoding);
                Error(About(file.disk) + records::FailureText(outcome, name));
            }
            break;
        case records::Result::kKept:
            ++counts.kept;
            // Either way the file counts as kept and gets a warning line, but only keeping it for
            // lack of bytes marks it for withWarnings.
            if (outcome.keptAsAsked) {
                FileProblem("warning", file, "", records::KeptAsAskedText());
            } else {
                FileProblem("warning", file, "", records::KeptForLackText(file));
                warned = true;
            }
            break;
        case records::Result::kWritten:
            ++counts.written;
            warned = WarnOfDamage(file);
            break;
        case records::Result::kUnchanged:
            ++counts.unchanged;
            warned = WarnOfDamage(file);
            break;
        case records::Result::kListed:
            ++counts.listed;
            warned = WarnOfDamage(file);
            break;
        case records::Result::kReplaced:
            // Said once for each name; the file that takes the name is counted as it ends.
            if (!outcome.replacedBefore) {
                FileProblem("warning", file, "", records::ReplacedText(outcome.replacedBy));
                warned = true;
            }
            break;
    }
    // Looked at whatever the result was. It raises warnings but does not mark the file for
    // withWarnings.
    if (!outcome.left.empty()) {
        Warning(About(file.disk) + records::NotRemovedText(outcome));
    }
    if (warned) ++counts.withWarnings;
}

void ReportOutlet::VolumeEnds(const records::Disk& disk, const records::VolumeEnd& end) {
    // Each pattern that picked no file gets a warning of its own.
    for (const std::string& unmatched : end.unmatched) {
        Warning(About(disk) + records::UnmatchedText(unmatched));
    }
    if (!disk.directoryComplete) {
        Warning(About(disk) + records::DirectoryIncompleteText(disk));
    }
    if (disk.directoryDamage.bytes > 0) {
        Warning(About(disk) + records::DirectoryDamagedText(disk));
    }
    // An error and not a warning, unlike the directory's troubles above; files reported before it
    // keep their counts.
    if (end.readError) Error(records::ReadFailureText(disk, end.readError));
    // These closing lines follow whatever was reported above, but only in a listing.
    Line("");
    Line("complete.");
}

void ReportOutlet::ImageEnds(const std::string& path, const records::ImageEnd& end) {
    // Where no record before said why the image stopped, its end does.
    if (end.stop == records::Stop::kNoDisk) {
        // A test or a disk list needs only a D88 image, so the reason is the image's own problem,
        // and NoImage makes the note below needless. Other runs need a volume, so they report its
        // lack, and the note may then add why.
        if (style.test || style.disks) {
            NoImage(path);
        } else {
            Error(path + ": " + records::NotTeviDosText());
        }
    } else if (end.stop == records::Stop::kNoDiskHoldsVolume) {
        Error(path + ": " + records::NoDiskHoldsVolumeText());
    }
    // The line the run has always given stays as it is; why follows apart from it.
    if (noD88 && !reasonTold) Note(records::NoD88ImageNote(path, problem));
}

void WriteLine(const Style& style, std::string_view line, bool always) {
    // always lets a line through when the listing is off. The line goes straight to the stream and
    // not into a ReportOutlet's text, so it touches no counts.
    if (!style.listing && !always) return;
    std::string made;
    console::AppendText(made, line);
    made += '\n';
    console::WriteText(style.stream, made);
}

// Writes at once to the report's stream and raises no count; a caller that keeps totals has to add
// this error itself.
void WriteError(const Style& style, std::string_view line) {
    std::string made = "error: ";
    console::AppendText(made, line);
    made += '\n';
    console::WriteText(style.stream, made);
}

// Goes to standard error whatever stream the report uses, and so bears the program's name.
void WriteStreamError(std::string_view line) {
    std::string made = "TEVIGRAB: error: ";
    console::AppendText(made, line);
    made += '\n';
    console::WriteText(console::Stream::kError, made);
}

void WriteNote(std::string_view line) {
    std::string made = "TEVIGRAB: note: ";
    console::AppendText(made, line);
    made += '\n';
    console::WriteText(console::Stream::kError, made);
}

void WriteInterrupted(const std::vector<output::signals_and_waits::NotWritten>& notWritten,
                      tevidos::NameEncoding encoding) {
    std::string text = messages::InterruptedText();
    for (std::size_t i = 0; i < notWritten.size(); ++i) {
        // The first name follows the opening words after a semicolon, the others after commas;
        // with no names the opening words stand alone.
        text += i == 0 ? "; " : ", ";
        // The folder as the run named it, so that each file is told apart whichever image's
        // folder it was going into.
        if (!notWritten[i].folder.empty()) {
            // The last part is left empty so that the name can follow through AppendName, which
            // shows it by its encoding.
            console::AppendText(text, common::PathInside(notWritten[i].folder, {""}));
        }
        console::AppendName(text, console::Stream::kError, notWritten[i].name, encoding);
    }
    if (!notWritten.empty()) text += messages::FilesNotWrittenText(notWritten.size());
    console::WriteText(console::Stream::kError, text + "\n");
}

void WriteWaiting(const std::string& folder) {
    std::string text = messages::WaitingText();
    // An empty folder means the current one and is shown as ".", so that the sentence does not end
    // in nothing.
    console::AppendText(text, folder.empty() ? "." : folder);
    console::WriteText(console::Stream::kError, text + "\n");
}

void WriteCannotTakeTurns(const std::string& folder, const std::string& why) {
    std::string text = messages::CannotTakeTurnsText();
    console::AppendText(text, folder.empty() ? "." : folder);
    text += ": ";
    // The reason goes through AppendText like the folder, since both come from outside the
    // program's own wording.
    console::AppendText(text, why);
    console::WriteText(console::Stream::kError, text + "\n");
}

std::string Counted(int count, const char* one, const char* several) {
    // Only exactly 1 takes the singular: with "file" and "files", 1 gives "1 file" and 0 gives "0
    // files".
    return std::to_string(count) + " " + (count == 1 ? one : several);
}

}  // namespace report

}  // namespace tevigrab
