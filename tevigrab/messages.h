// The words that only the command says: its banner, usage and help around the options, the
// errors of its command line, its run's own lines and its changes' own errors; the errors,
// warnings and notes the page says too are the records' (records/messages.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tevigrab::messages {

// "TEVI-DOS File Extractor 070111 Lomvard": the line every run begins with.
std::string BannerText();

// "Usage: TEVIGRAB <filename.d88>", and after an error the line on --help.
std::string UsageText();
std::string TryHelpText();

// The help's lines before the options (the other forms of the command and what it does) and
// after them (the end of the options and the exit statuses).
std::string HelpBefore();
std::string HelpAfter();

// "TEVIGRAB VERSION".
std::string VersionText(const std::string& version);

// The line of a window Explorer opened with no image, and of any window it opened at its end.
std::string DroppedImagesText();
std::string PressAnyKeyText();

// "no image given".
std::string NoImageText();

// "-O and --json cannot go together: both write to the standard output".
std::string BothWriteOutputText();

// "-t and -O cannot go together: -t writes nothing".
std::string TestWritesNothingText();

// "-t and --disks cannot go together: ...": a check of the volumes is no list of the disks.
std::string TestListsNoDisksText();

// "SPELLING and CHANGE cannot go together: CHANGE writes the image": an option of reading
// given with a change.
std::string ReadingWithChangeText(const std::string& spelling, const std::string& change);

// "FIRST and SECOND cannot go together: one change at a time".
std::string TwoChangesText(const std::string& first, const std::string& second);

// "EXT: an extension has at most three characters".
std::string LongExtensionText(const std::string& extension);

// The error of a second operand too long to be an extension: an image given where -x is not.
std::string SecondImageText(const std::string& operand);

// "EXT: give the extension without a dot".
std::string DottedExtensionText(const std::string& extension);

// "the extension is given twice: FIRST and SECOND".
std::string ExtensionTwiceText(const std::string& first, const std::string& second);

// The errors of a change that lacks its operands: --append without files, --delete without
// names or a choice, --rename without both names.
std::string AppendNeedsFilesText();
std::string DeleteNeedsNamesText();
std::string RenameNeedsNamesText();

// "-e and -m choose files to delete, not with CHANGE".
std::string ChoiceWithChangeText(const std::string& change);

// "-V names the disk --create makes, not with CHANGE".
std::string LabelWithChangeText(const std::string& change);

// "--create makes one disk, disk 0".
std::string CreateMakesDiskZeroText();

// "unknown option SPELLED".
std::string UnknownOptionText(const std::string& spelled);

// "option SPELLED takes no value".
std::string TakesNoValueText(const std::string& spelled);

// "option SPELLED needs WHAT".
std::string NeedsValueText(const std::string& spelled, const std::string& what);

// "WHAT must be LOW to HIGH: VALUE": a number out of its range.
std::string OutOfRangeText(const std::string& what, unsigned low, unsigned high,
                           const std::string& value);

// "this system cannot decode Shift_JIS names": -j where the system has no Shift_JIS.
std::string NoShiftJisText();

// The note at the end of a run where names hold bytes 80h-FFh: -j reads them as Japanese.
std::string ShiftJisHint();

// "WHAT could not be written", and ": REASON" when the system gave one: standard output.
std::string NotWrittenText(const std::string& what, const std::string& reason);

// "Can't allocate memory": not even one job's buffers.
std::string NoMemoryText();

// "TEVIGRAB: interrupted", and after the files it names " was not written" or " were not
// written" for count of them.
std::string InterruptedText();
std::string FilesNotWrittenText(std::size_t count);

// The line of a run that waits for another writing into a folder, the folder after it.
std::string WaitingText();

// The warning of a run that cannot take turns in a folder, the folder and why after it.
std::string CannotTakeTurnsText();

// "PATH has N bytes, where a file holds at most MAX (FFFFFFh)": a file to add too large.
std::string HostFileTooLargeText(const std::string& path, std::int64_t length, std::int64_t most);

// "Can't write -: ...": an image read from standard input, which a change cannot write.
std::string StandardInputUnchangedText();

// "Can't create PATH: it exists already; --append adds files to it".
std::string ImageExistsText(const std::string& path);

// "Can't write PATH: it is no file of its own".
std::string NoFileOfItsOwnText(const std::string& path);

// "IMAGE: its folder ... is already used by OTHER in this run", after the records' words.
std::string FolderUsedInRunText(const std::string& image, const std::string& used);

// "the temporary file NAME" and "the unfinished file NAME": a file a run made and left.
std::string TemporaryFileText(const std::string& name);
std::string UnfinishedFileText(const std::string& name);

// "; the temporary file NAME could not be removed: REASON", after a change's error.
std::string TemporaryLeftText(const std::string& name, const std::string& reason);

// "created PATH": an image --create made.
std::string CreatedText(const std::string& path);

// The warning of a changed image in place whose old one could not be removed.
std::string OldImageLeftText(const std::string& name, const std::string& reason);

}  // namespace tevigrab::messages
