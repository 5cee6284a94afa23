// The words of the command's own errors, warnings and notes.
#include "tevigrab/messages.h"

#include "records/messages.h"

namespace tevigrab::messages {
namespace {

// "FIRST and SECOND cannot go together: WHY".
std::string TogetherText(const std::string& first, const std::string& second,
                         const std::string& why) {
    return first + " and " + second + " cannot go together: " + why;
}

// The numbers low to high as the help and the errors word them: "0 to 63".
std::string RangeText(unsigned low, unsigned high) {
    return std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

std::string NoImageText() { return "no image given"; }

std::string BothWriteOutputText() {
    return TogetherText("-O", "--json", "both write to the standard output");
}

std::string TestWritesNothingText() { return TogetherText("-t", "-O", "-t writes nothing"); }

std::string TestListsNoDisksText() {
    return TogetherText("-t", "--disks", "-t checks the volumes, --disks lists the disks");
}

std::string ReadingWithChangeText(const std::string& spelling, const std::string& change) {
    return TogetherText(spelling, change, change + " writes the image");
}

std::string TwoChangesText(const std::string& first, const std::string& second) {
    return TogetherText(first, second, "one change at a time");
}

std::string LongExtensionText(const std::string& extension) {
    return extension + ": an extension has at most three characters";
}

std::string SecondImageText(const std::string& operand) {
    return LongExtensionText(operand) + "; several images are extracted with -x";
}

std::string DottedExtensionText(const std::string& extension) {
    return extension + ": give the extension without a dot";
}

std::string ExtensionTwiceText(const std::string& first, const std::string& second) {
    return "the extension is given twice: " + first + " and " + second;
}

std::string AppendNeedsFilesText() { return "--append needs the files to add after the image"; }

std::string DeleteNeedsNamesText() {
    return "--delete needs the names of the files to delete (or -e, -m)";
}

std::string RenameNeedsNamesText() {
    return "--rename needs the image, the file's name and its new name";
}

std::string ChoiceWithChangeText(const std::string& change) {
    return "-e and -m choose files to delete, not with " + change;
}

std::string LabelWithChangeText(const std::string& change) {
    return "-V names the disk --create makes, not with " + change;
}

std::string CreateMakesDiskZeroText() { return "--create makes one disk, disk 0"; }

std::string UnknownOptionText(const std::string& spelled) { return "unknown option " + spelled; }

std::string TakesNoValueText(const std::string& spelled) {
    return "option " + spelled + " takes no value";
}

std::string NeedsValueText(const std::string& spelled, const std::string& what) {
    return "option " + spelled + " needs " + what;
}

std::string OutOfRangeText(const std::string& what, unsigned low, unsigned high,
                           const std::string& value) {
    return what + " must be " + RangeText(low, high) + ": " + value;
}

std::string NoShiftJisText() { return "this system cannot decode Shift_JIS names"; }

std::string ShiftJisHint() {
    return "some names hold bytes 80h-FFh; if they are Japanese, -j writes them as Unicode";
}

std::string NotWrittenText(const std::string& what, const std::string& reason) {
    return what + " could not be written" + (reason.empty() ? "" : ": " + reason);
}

std::string NoMemoryText() { return "Can't allocate memory"; }

std::string InterruptedText() { return "TEVIGRAB: interrupted"; }

std::string FilesNotWrittenText(std::size_t count) {
    return count == 1 ? " was not written" : " were not written";
}

std::string WaitingText() { return "TEVIGRAB: waiting for another run writing into "; }

std::string CannotTakeTurnsText() {
    return "TEVIGRAB: warning: cannot take turns with other runs writing into ";
}

std::string HostFileTooLargeText(const std::string& path, std::int64_t length, std::int64_t most) {
    return path + " has " + std::to_string(length) + " bytes, where a file holds at most " +
           std::to_string(most) + " (FFFFFFh)";
}

std::string StandardInputUnchangedText() {
    return records::CannotWriteText("-", "an image from standard input cannot be changed");
}

std::string ImageExistsText(const std::string& path) {
    return records::CannotCreateText(path, "it exists already; --append adds files to it");
}

std::string NoFileOfItsOwnText(const std::string& path) {
    return records::CannotWriteText(path, "it is no file of its own");
}

std::string TemporaryFileText(const std::string& name) { return "the temporary file " + name; }

std::string UnfinishedFileText(const std::string& name) { return "the unfinished file " + name; }

std::string TemporaryLeftText(const std::string& name, const std::string& reason) {
    return "; " + TemporaryFileText(name) + " could not be removed: " + reason;
}

std::string CreatedText(const std::string& path) { return "created " + path; }

std::string OldImageLeftText(const std::string& name, const std::string& reason) {
    return "warning: could not remove the old image, left as " + name + ": " + reason;
}

}  // namespace tevigrab::messages
