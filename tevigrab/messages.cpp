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
    // The static_assert on WordsRange in options.cpp looks for the same " to " between two numbers
    // in the help's table, so a new wording here has to be made there too.
    return std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

std::string BannerText() { return "TEVI-DOS File Extractor 070111 Lomvard"; }

std::string UsageText() { return "Usage: TEVIGRAB <filename.d88>"; }

std::string TryHelpText() { return "Try 'TEVIGRAB --help' for more."; }

std::string HelpBefore() {
    // These lines read on from UsageText, hence "or:" at the start. Without -x a second operand is
    // an extension, so only the -x form takes several images.
    return "  or:   TEVIGRAB [options] [--] <filename.d88> [extension]\n"
           "  or:   TEVIGRAB -x [options] [--] <filename.d88>...\n"
           "  or:   TEVIGRAB -c|-r [options] <filename.d88> FILE[::NAME.EXT]...\n"
           "  or:   TEVIGRAB --delete|--rename [options] <filename.d88> NAME...\n"
           "  Lists the files of the TEVI-DOS volume on a D88 disk image and writes them into\n"
           "  the current directory. An extension given after the image (without the dot)\n"
           "  extracts only the files with that extension, letters compared without regard\n"
           "  to case. An image named - is read from standard input. An archive (.zip; on\n"
           "  Linux also .7z, .lzh, .tar and its compressed forms) is read in memory as the\n"
           "  folder it holds: one image in it stands for the archive, several need -x.";
}

std::string HelpAfter() {
    // The parser handles -- itself and kOptions has no entry for it, so its row is typed here,
    // spaced to the column where OptionsHelp puts its descriptions.
    return "  --                     end the options (for an image path that begins with -)\n"
           "  Exit status: 0 every file written whole, 1 a file could not be written or is\n"
           "  incomplete or damaged, nothing matched what was asked, or the listing could not\n"
           "  be written, 2 stopped before the directory (command line, memory, open, format).\n"
           "  Changing an image (-c, -r, --delete, --rename): 0 it holds what was asked, 1 it\n"
           "  could not be written, 2 the change was refused; the image stays as it was but\n"
           "  for 0. Names on the disk have at most 8 bytes and an extension of 3; with -j\n"
           "  they are stored in Shift_JIS.";
}

std::string VersionText(const std::string& version) { return "TEVIGRAB " + version; }

std::string DroppedImagesText() {
    return "Images dropped on TEVIGRAB.exe are extracted into a folder beside each.";
}

std::string PressAnyKeyText() { return "Press any key to close this window."; }

// Given for a command line such as "-l" alone; one with no words at all leaves the parser's error
// empty instead.
std::string NoImageText() { return "no image given"; }

// The parser tests this pair before it looks at a change, so "-O --json -r" ends here and not in
// ReadingWithChangeText.
std::string BothWriteOutputText() {
    return TogetherText("-O", "--json", "both write to the standard output");
}

std::string TestWritesNothingText() { return TogetherText("-t", "-O", "-t writes nothing"); }

std::string TestListsNoDisksText() {
    return TogetherText("-t", "--disks", "-t checks the volumes, --disks lists the disks");
}

std::string ReadingWithChangeText(const std::string& spelling, const std::string& change) {
    // Both spellings come from the parser's tables, not from the user's words: "--list -r" gives
    // "-l and --append cannot go together: --append writes the image".
    return TogetherText(spelling, change, change + " writes the image");
}

std::string TwoChangesText(const std::string& first, const std::string& second) {
    return TogetherText(first, second, "one change at a time");
}

// "three" is written out here, while the limit itself is kExtensionCharacters in options.cpp; the
// two must change together.
std::string LongExtensionText(const std::string& extension) {
    return extension + ": an extension has at most three characters";
}

// For "a.d88 b.d88" the operand b.d88 counts five characters and ends here; ".txt" counts three
// without its dot and goes on to DottedExtensionText.
std::string SecondImageText(const std::string& operand) {
    return LongExtensionText(operand) + "; several images are extracted with -x";
}

std::string DottedExtensionText(const std::string& extension) {
    return extension + ": give the extension without a dot";
}

// Equal extensions are refused too: "-e BAS a.d88 BAS" names BAS twice.
std::string ExtensionTwiceText(const std::string& first, const std::string& second) {
    return "the extension is given twice: " + first + " and " + second;
}

// Only --append insists on files; --create without them passes the parser.
std::string AppendNeedsFilesText() { return "--append needs the files to add after the image"; }

std::string DeleteNeedsNamesText() {
    return "--delete needs the names of the files to delete (or -e, -m)";
}

// Exactly two names must follow the image, so a third brings this error as well.
std::string RenameNeedsNamesText() {
    return "--rename needs the image, the file's name and its new name";
}

std::string ChoiceWithChangeText(const std::string& change) {
    return "-e and -m choose files to delete, not with " + change;
}

std::string LabelWithChangeText(const std::string& change) {
    return "-V names the disk --create makes, not with " + change;
}

// "-d 0" with --create is accepted, as is no -d; "-d 1" is refused.
std::string CreateMakesDiskZeroText() { return "--create makes one disk, disk 0"; }

std::string UnknownOptionText(const std::string& spelled) { return "unknown option " + spelled; }

std::string TakesNoValueText(const std::string& spelled) {
    return "option " + spelled + " takes no value";
}

// what carries its own article, from valueName: "-d" at the end of the line gives "option -d needs
// a disk number". An empty value, as in "--disk=", counts as none.
std::string NeedsValueText(const std::string& spelled, const std::string& what) {
    return "option " + spelled + " needs " + what;
}

// The value is shown as typed, since it may be no number: "-d 64" ends in "0 to 63: 64", "-d x" in
// "0 to 63: x".
std::string OutOfRangeText(const std::string& what, unsigned low, unsigned high,
                           const std::string& value) {
    return what + " must be " + RangeText(low, high) + ": " + value;
}

std::string NoShiftJisText() { return "this system cannot decode Shift_JIS names"; }

std::string ShiftJisHint() {
    return "some names hold bytes 80h-FFh; if they are Japanese, -j writes them as Unicode";
}

std::string NotWrittenText(const std::string& what, const std::string& reason) {
    // An empty reason drops the colon too, so the line never ends in a bare ": ".
    return what + " could not be written" + (reason.empty() ? "" : ": " + reason);
}

std::string NoMemoryText() { return "Can't allocate memory"; }

std::string InterruptedText() { return "TEVIGRAB: interrupted"; }

// The leading space joins this to the names before it; a count of 0 takes the plural.
std::string FilesNotWrittenText(std::size_t count) {
    return count == 1 ? " was not written" : " were not written";
}

// The trailing space is part of the text, because the folder's name follows directly.
std::string WaitingText() { return "TEVIGRAB: waiting for another run writing into "; }

std::string CannotTakeTurnsText() {
    return "TEVIGRAB: warning: cannot take turns with other runs writing into ";
}

std::string HostFileTooLargeText(const std::string& path, std::int64_t length, std::int64_t most) {
    // most is printed from the argument but FFFFFFh is fixed text, so they agree only when most is
    // 16777215.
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

std::string FolderUsedInRunText(const std::string& image, const std::string& used) {
    return image + ": " + used + " in this run";
}

std::string TemporaryFileText(const std::string& name) { return "the temporary file " + name; }

std::string UnfinishedFileText(const std::string& name) { return "the unfinished file " + name; }

std::string TemporaryLeftText(const std::string& name, const std::string& reason) {
    // The leading "; " lets this be appended to an error already worded; alone it would start with
    // the semicolon.
    return "; " + TemporaryFileText(name) + " could not be removed: " + reason;
}

std::string CreatedText(const std::string& path) { return "created " + path; }

std::string OldImageLeftText(const std::string& name, const std::string& reason) {
    return "warning: could not remove the old image, left as " + name + ": " + reason;
}

}  // namespace tevigrab::messages
