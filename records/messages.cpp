// The words of the errors, warnings and notes that every outlet and the page share.
#include "records/messages.h"

#include <cstdio>
#include <vector>

namespace records {
namespace {

// The statuses as the warnings show them: two upper-case hexadecimal digits each.
std::string StatusList(const std::vector<std::uint8_t>& statuses) {
    std::string list;
    for (const std::uint8_t status : statuses) {
        // Two digits and the terminating zero.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", status);
        // The separator goes before every status but the first: 0xB0 and 0xF0 give "B0, F0". An
        // empty vector gives an empty list.
        list += (list.empty() ? "" : ", ") + std::string(digits);
    }
    return list;
}

// "holds 2 disks (0 and 1)": what the image holds, for a disk asked for that it lacks.
std::string DisksHeld(int count) {
    if (count == 0) return "holds no disk";
    if (count == 1) return "holds 1 disk (0)";
    // Disks count from 0, so the last is one less than the count: 2 gives "(0 and 1)", 5 gives "(0
    // to 4)".
    const std::string last = std::to_string(count - 1);
    return "holds " + std::to_string(count) + " disks (0 " + (count == 2 ? "and " : "to ") + last +
           ")";
}

}  // namespace

// This and the next three set the shape "Can't do this to path: reason". The refusals further down
// are built on CannotWriteText, so a change to its wording changes them too.
std::string CannotOpenText(const std::string& path, const std::string& reason) {
    return "Can't open " + path + ": " + reason;
}

std::string CannotReadText(const std::string& path, const std::string& reason) {
    return "Can't read " + path + ": " + reason;
}

std::string CannotWriteText(const std::string& path, const std::string& reason) {
    return "Can't write " + path + ": " + reason;
}

std::string CannotCreateText(const std::string& path, const std::string& reason) {
    return "Can't create " + path + ": " + reason;
}

std::string NotRegularFileText() { return "it is not a regular file"; }

// kNone has no words and gives an empty text. The switch has no default, so a problem added to the
// enumeration also comes out empty until it gets a case here.
std::string ProblemText(d88::D88::ImageProblem problem) {
    switch (problem) {
        case d88::D88::ImageProblem::kNone:
            break;
        case d88::D88::ImageProblem::kEmpty:
            return "empty file";
        case d88::D88::ImageProblem::kShorterThanHeader:
            return "shorter than a disk header";
        case d88::D88::ImageProblem::kZipArchive:
            return "a zip archive";
        case d88::D88::ImageProblem::kJpegImage:
            return "a JPEG image";
        case d88::D88::ImageProblem::kPngImage:
            return "a PNG image";
        case d88::D88::ImageProblem::kDiskSizeBeyondFile:
            return "the disk size field is larger than the file";
    }
    return {};
}

// Meant for a real problem: with kNone the line would end after its colon.
std::string NotD88ImageText(d88::D88::ImageProblem problem) {
    return "not a D88 image: " + ProblemText(problem);
}

std::string BytesLeftAsideText() {
    return "what follows its gzip data is no gzip data, and was left aside";
}

// The order of the tests decides the words, since the first that holds wins. A line from the
// unpacking of an archive comes before everything, for Unreadable in the walk fills in that line
// and leaves the error at its defaults.
std::string FailureText(const ImageFailure& failure) {
    if (!failure.unpacking.empty()) return failure.unpacking;
    // Whole mebibytes by integer division, so a limit that is no multiple of 1024 * 1024 would be
    // shown rounded down.
    const std::string mebibytes =
        std::to_string(d88::ImageFile::kMaxStreamedImage / (1024 * 1024)) + " MiB";
    // Must come before the next test, which looks at tooLongForMemory alone and would speak of a
    // pipe for a gzipped image too.
    if (failure.error.tooLongForMemory && failure.error.compressed) {
        return failure.path + ": an image compressed with gzip may be at most " + mebibytes +
               " unpacked";
    }
    if (failure.error.tooLongForMemory) {
        return failure.path + ": an image read from a pipe may be at most " + mebibytes;
    }
    if (failure.error.notRegularFile) {
        return CannotOpenText(failure.path, NotRegularFileText());
    }
    // WalkOpened sets reading when the image opened but its first disks could not be read. The
    // system error is in the same field as for a failed opening, so only this flag tells "Can't
    // read" from "Can't open".
    if (failure.error.reading) {
        return CannotReadText(failure.path, common::DescribeSystemError(failure.error.error));
    }
    if (failure.error.damagedCompression) {
        return CannotOpenText(failure.path, "its gzip data is damaged or cut short");
    }
    // Whatever no flag above explains is told as the system's own error.
    return CannotOpenText(failure.path, common::DescribeSystemError(failure.error.error));
}

// The reason is added only when the disk's record holds one. The walk gives an image's read error
// to one record only, so with two unreadable headers the second line may end after the disk's
// number.
std::string HeaderFailureText(const Disk& disk) {
    return "Can't read the header of disk " + std::to_string(disk.index) +
           (disk.readError ? ": " + common::DescribeSystemError(disk.readError) : "");
}

// The disk's number is given only for an image of several disks: "Can't read games.d88 disk 1:
// ..." against "Can't read games.d88: ...".
std::string ReadFailureText(const Disk& disk, common::SystemError error) {
    return CannotReadText(
        disk.image + (disk.diskCount > 1 ? " disk " + std::to_string(disk.index) : ""),
        common::DescribeSystemError(error));
}

// An outcome without a failure gives an empty text. The name is the caller's to choose, as the
// outcome supplies only the reason.
std::string FailureText(const Outcome& outcome, const std::string& name) {
    switch (outcome.failure) {
        case Failure::kNone:
            break;
        case Failure::kCreate:
            return CannotCreateText(name, outcome.reason);
        case Failure::kWrite:
            return CannotWriteText(name, outcome.reason);
        case Failure::kStandardOutput:
            return CannotWriteText(name + " to the standard output", outcome.reason);
    }
    return {};
}

std::string NotTeviDosText() { return "not TEVI-DOS format"; }

std::string NoVolumeText(const Disk& disk) {
    // A disk whose noVolume is not set is worded as one without the signature.
    switch (disk.noVolume.value_or(NoVolume::kNoSignature)) {
        case NoVolume::kHeaderUnread:
            return HeaderFailureText(disk);
        case NoVolume::kNoSignature:
            return NotTeviDosText();
        // ReadDisk chooses this when not every byte of the signature could be read, so it cannot
        // be said that the disk is of another format.
        case NoVolume::kSystemUnread:
            return "its system sectors are missing";
    }
    return {};
}

std::string HoldsNoImageText(const std::string& path) {
    return path + " holds no image (.d88, .d77, .88d)";
}

std::string ArchiveChangedText(const std::string& path) {
    return path + ": the archive changed while it was read";
}

std::string SeveralImagesText(const std::string& archive, std::size_t images) {
    return archive + " holds " + std::to_string(images) +
           " images; give -x to extract each into its own folder, or -l -x to list them";
}

std::string FolderUsedText(const std::string& folder, const std::string& other) {
    return "its folder " + folder + " is already used by " + other;
}

// With "out" as directory the command reads "TEVIGRAB -x -C out FOLDER"; an empty directory leaves
// -C away. FOLDER stays as a word for the user to replace.
std::string KeepApartHint(const std::string& directory) {
    const std::string into = directory.empty() ? "" : " -C " + directory;
    return "hint: give the folder that holds these images (TEVIGRAB -x" + into +
           " FOLDER): each then goes into a folder at its place in the tree";
}

std::string SameImageHint(const std::string& other, const std::string& image) {
    return "hint: " + other + " and " + image + " are the same image: give it once";
}

std::string InsideArchiveRefusal(const std::string& path) {
    return CannotWriteText(path, "it is inside an archive; take the image out of it first");
}

std::string ReadShortText(const std::string& path) { return "Can't read " + path; }

std::string NotAsPlannedRefusal(const std::string& path) {
    return CannotWriteText(path, "it does not read back as planned");
}

// An empty path stands for the current directory, as FolderOfImage gives it, and is shown as "."
// so that the message still names something.
std::string FolderFailureText(bool making, const std::string& path, const std::string& reason) {
    return std::string(making ? "Can't create directory " : "Can't open directory ") +
           (path.empty() ? "." : path) + ": " + reason;
}

std::string BrokenLinkText(const std::string& path, const std::string& reason) {
    return path + " is a link that reaches no file: " + reason;
}

std::string FolderHint(const std::string& path) {
    return "hint: -x reads the images in a folder (TEVIGRAB -x " + path + ")";
}

// For "games.d88" with two disks this reads "games.d88 holds 2 disks (0 and 1)". The walk counts
// no disks in a file that is no D88 image, which then "holds no disk".
std::string NoSuchDiskText(const Image& image) {
    return image.path + " " + DisksHeld(image.diskCount);
}

std::string NoD88ImageNote(const std::string& path, d88::D88::ImageProblem problem) {
    return path + " is no D88 image: " + ProblemText(problem);
}

std::string NoDiskHoldsVolumeText() { return "no disk holds a TEVI-DOS volume"; }

// Begins with a colon because the caller puts the file's name before it. With 300 of 1000 bytes
// unread and 700 written, the file is said to be cut short after 700 bytes; with all 1000 written,
// the unread ones are said to be zeros. Test changes only the tense.
std::string UnreadBytesText(const File& file, bool test) {
    const FileDamage& damage = file.damage;
    const std::string unread = ": " + std::to_string(damage.unread) + " of " +
                               std::to_string(file.entry.size) + " bytes could not be read";
    // A check writes nothing: it says what extraction would do.
    if (damage.written < file.entry.size) {
        return unread + ", the file " + (test ? "would be" : "is") + " cut short after " +
               std::to_string(damage.written) + " bytes at the end of the data buffer";
    }
    return unread + (test ? " and would be written as zeros" : " and are written as zeros");
}

// Also follows a file's name. The count is of bytes that come from marked sectors, and is separate
// from the unread bytes that UnreadBytesText tells of.
std::string DamagedBytesText(const File& file) {
    return ": " + std::to_string(file.damage.damaged.bytes) + " of " +
           std::to_string(file.entry.size) +
           " bytes come from sectors the image marks as damaged (status " +
           StatusList(file.damage.damaged.statuses) + ")";
}

// Shows the name as the directory entry has it, not the one it is written under. The sentence is
// left open at its end for the caller to add that other name.
std::string NamedLikeAFolderText(const tevidos::DirEntry& entry) {
    return "the name " + entry.name + '.' + entry.extension +
           " is a folder's on every system: the file is named ";
}

// The leading space joins it to the file's name, which the caller writes first.
std::string KeptAsAskedText() { return " exists, kept as it is"; }

std::string KeptForLackText(const File& file) {
    return ": kept the existing file; the new copy would miss " +
           std::to_string(file.damage.unread) + " bytes";
}

// The number is that of the last file taken with the same name, as LastOfTheirNames finds it. It
// is padded to three digits, so 7 gives "007"; a longer number is shown in full up to the seven
// characters the buffer has room for.
std::string ReplacedText(int replacedBy) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", replacedBy);
    return ": file " + std::string(number) + " of the same name replaces it";
}

// Makes sense only when outcome.left is not empty. The walk counts such a file as not whole,
// whatever its result.
std::string NotRemovedText(const Outcome& outcome) {
    return "could not remove " + outcome.left + ": " + outcome.leftReason;
}

std::string UnmatchedText(const std::string& unmatched) { return "no file matches " + unmatched; }

// The entries read are counted from one, so after 12 of them the record that failed is number 13.
std::string DirectoryIncompleteText(const Disk& disk) {
    return "the directory is incomplete: record " + std::to_string(disk.entries + 1) +
           " could not be read";
}

// ReadDisk takes this damage over the bytes the directory uses only, so statuses from the rest of
// the system area do not appear here.
std::string DirectoryDamagedText(const Disk& disk) {
    return "the directory comes from sectors the image marks as damaged (status " +
           StatusList(disk.directoryDamage.statuses) + ")";
}

// This phrase and those after it about the directory and its files speak of the disk as "it" or
// "its", so they need a text before them that names the disk, as DiskProblemRefusal gives.
std::string NoVolumeToChangeText() { return "it holds no TEVI-DOS volume"; }

std::string AreaUnsoundText(bool system) {
    // The first literal is made a std::string because two character pointers cannot be added.
    return std::string("sectors of its ") + (system ? "system" : "data") +
           " area are missing, short or damaged";
}

std::string DirectoryWithoutEndText() { return "its directory has no end"; }

std::string FilesPastDataAreaText() { return "its files reach past the end of its data area"; }

// The problem must be worded to go on from the name, as in "the name X cannot be stored", since
// nothing but a space joins them.
std::string NameNotStoredText(const std::string& name, const std::string& problem) {
    return "the name " + name + " " + problem;
}

std::string DiskNameNotStoredText(const std::string& label, const std::string& problem) {
    return "the disk name " + label + " " + problem;
}

// The size stands in parentheses without a unit: "added GAME.BIN (512)". ReplacedFileText keeps
// the same form.
std::string AddedText(const std::string& listed, std::size_t size) {
    return "added " + listed + " (" + std::to_string(size) + ")";
}

std::string ReplacedFileText(const std::string& listed, std::size_t size) {
    return "replaced " + listed + " (" + std::to_string(size) + ")";
}

std::string KeptOnDiskText(const std::string& listed) {
    return "kept " + listed + ": the disk holds a file of that name (-k)";
}

std::string DeletedText(const std::string& name) { return "deleted " + name; }

std::string RenamedText(const std::string& old, const std::string& now) {
    return "renamed " + old + " to " + now;
}

std::string NamedSoAlreadyText(const std::string& name) { return name + " is named so already"; }

// Built on UnmatchedText, so a pattern that finds nothing is worded alike here and in the warning
// about a selection.
std::string NothingDeletedText(const std::string& unmatched) {
    return UnmatchedText(unmatched) + "; nothing was deleted";
}

// Worded for a count of two or more: "files" does not change with the number.
std::string SeveralMatchText(const std::string& old, std::size_t count) {
    return old + " matches " + std::to_string(count) + " files; rename one at a time";
}

std::string NameTakenOnDiskText(const std::string& old, const std::string& now) {
    return "Can't rename " + old + " to " + now + ": the disk holds a file of that name";
}

// For example "12 of 100 records, 4096 bytes free". The numbers are the caller's, and nothing is
// worked out from them here.
std::string RecordsText(std::size_t files, std::size_t most, std::uint64_t free) {
    return std::to_string(files) + " of " + std::to_string(most) + " records, " +
           std::to_string(free) + " bytes free";
}

std::string CompressedRefusal(const std::string& path) {
    return CannotWriteText(path, "it is compressed with gzip; unpack it first (gunzip)");
}

std::string ZipArchiveRefusal(const std::string& path) {
    return CannotWriteText(path, "it is a zip archive; take the image out of it first");
}

// The closing parenthesis belongs to both endings: a count of 1 gives "(it holds 1 disk)", while 0
// and 2 take the plural.
std::string NoDiskToChangeText(const std::string& path, int disk, int count) {
    return path + " has no disk " + std::to_string(disk) + " (it holds " + std::to_string(count) +
           (count == 1 ? " disk)" : " disks)");
}

// Names the option that lifts the refusal. WrittenOverProtectionText names it too, so the two must
// change together if the option does.
std::string WriteProtectedRefusal(const std::string& path, int disk) {
    return CannotWriteText(path, "disk " + std::to_string(disk) +
                                     " is write-protected; --ignore-protection writes it all "
                                     "the same");
}

// The problem follows "disk N: " within the sentence, so it starts in lower case and has no full
// stop.
std::string DiskProblemRefusal(const std::string& path, int disk, const std::string& problem) {
    return CannotWriteText(path, "disk " + std::to_string(disk) + ": " + problem);
}

std::string UnwritableSectorRefusal(const std::string& path) {
    return CannotWriteText(path, "a sector of the volume cannot take its bytes");
}

// Unlike the refusals, this is a note about a write that went ahead, and it gives the disk's
// number without the image's path.
std::string WrittenOverProtectionText(int disk) {
    return "disk " + std::to_string(disk) +
           " is write-protected; written all the same (--ignore-protection)";
}

}  // namespace records
