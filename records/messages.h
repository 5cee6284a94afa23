// The words of every error, warning and note that the command's report, its destinations,
// the catalogue and the page share, each made in one place so that they say it alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/system_error.h"
#include "d88/d88.h"
#include "records/records.h"

namespace records {

// "Can't open PATH: REASON", "Can't read PATH: REASON", "Can't write PATH: REASON" and
// "Can't create PATH: REASON": what could not be done to a file, and why.
std::string CannotOpenText(const std::string& path, const std::string& reason);
std::string CannotReadText(const std::string& path, const std::string& reason);
std::string CannotWriteText(const std::string& path, const std::string& reason);
std::string CannotCreateText(const std::string& path, const std::string& reason);

// "it is not a regular file": a device, a folder or a pipe where a file is read.
std::string NotRegularFileText();

// The words for why an image is no D88 image as it stands ("a zip archive").
std::string ProblemText(d88::D88::ImageProblem problem);

// "not a D88 image: WHY", after the image's path or a change's "Can't write IMAGE: ".
std::string NotD88ImageText(d88::D88::ImageProblem problem);

// The words for the bytes left aside after an image's gzip data, which zcat warns of.
std::string BytesLeftAsideText();

// The text of the error line of an image that could not be opened, after "error: ".
std::string FailureText(const ImageFailure& failure);

// The text of the error line of a disk whose header could not be read, after "error: ".
std::string HeaderFailureText(const Disk& disk);

// The text of the error line of a read of the disk's image that failed for error, after
// "error: ": "Can't read IMAGE: REASON", with the disk for one of several.
std::string ReadFailureText(const Disk& disk, common::SystemError error);

// The text of the failure's error line after "error: ", the file's name given as name.
std::string FailureText(const Outcome& outcome, const std::string& name);

// "not TEVI-DOS format": a disk that holds no TEVI-DOS volume, as its line says it.
std::string NotTeviDosText();

// Why a disk holds no volume, as the page shows it: its header unread, its system sectors
// missing, or not TEVI-DOS format.
std::string NoVolumeText(const Disk& disk);

// "PATH holds no image (.d88, .d77, .88d)": a folder or an archive without images.
std::string HoldsNoImageText(const std::string& path);

// "PATH: the archive changed while it was read": an archive read again for one of its
// images that no longer holds it where it did.
std::string ArchiveChangedText(const std::string& path);

// "ARCHIVE holds N images; give -x ...": an archive of several images where one is read.
std::string SeveralImagesText(const std::string& archive, std::size_t images);

// "its folder FOLDER is already used by OTHER": an image whose files would go where
// another image's go.
std::string FolderUsedText(const std::string& folder, const std::string& other);

// The hint after that error for two images: -x given their folder (into directory, unless
// empty) keeps each in a folder at its place in the tree.
std::string KeepApartHint(const std::string& directory);

// The hint after that error for one image given twice, as other and as image.
std::string SameImageHint(const std::string& other, const std::string& image);

// The refusal of a change to an image the page read inside an archive, which nothing writes
// back into.
std::string InsideArchiveRefusal(const std::string& path);

// "Can't read PATH": a file whose bytes came short of its length.
std::string ReadShortText(const std::string& path);

// The refusal of a changed image whose bytes do not read back as the change planned them.
std::string NotAsPlannedRefusal(const std::string& path);

// "Can't open directory PATH: REASON", or with making "Can't create directory PATH: REASON";
// the current directory is ".".
std::string FolderFailureText(bool making, const std::string& path, const std::string& reason);

// "PATH is a link that reaches no file: REASON": a link named as an image in a folder given.
std::string BrokenLinkText(const std::string& path, const std::string& reason);

// The hint after the error of a folder given as an image: -x reads the images in it.
std::string FolderHint(const std::string& path);

// "IMAGE holds 2 disks (0 and 1)": the image that lacks the disk asked for.
std::string NoSuchDiskText(const Image& image);

// "IMAGE is no D88 image: WHY": the note of a file that is no D88 image, apart from its line.
std::string NoD88ImageNote(const std::string& path, d88::D88::ImageProblem problem);

// "no disk holds a TEVI-DOS volume", after the path of an image of several disks.
std::string NoDiskHoldsVolumeText();

// The words after a file's name on the warning of its bytes that no sector gave: what
// becomes of them, or with test what would.
std::string UnreadBytesText(const File& file, bool test);

// The words after a file's name on the warning of its bytes from damaged sectors.
std::string DamagedBytesText(const File& file);

// The words before a file's name whose own name is a folder's on every system ("." or "..").
std::string NamedLikeAFolderText(const tevidos::DirEntry& entry);

// The words after a file's name that -k kept the file of that name.
std::string KeptAsAskedText();

// The words after a file's name whose copy lacks bytes, so that the file there was kept.
std::string KeptForLackText(const File& file);

// The words after a file's name that a later file of the volume, numbered replacedBy, takes
// its name.
std::string ReplacedText(int replacedBy);

// "could not remove LEFT: REASON": a file the folder had to leave (see Outcome::left).
std::string NotRemovedText(const Outcome& outcome);

// "no file matches WORDS": an extension, pattern or name that took no file of the volume.
std::string UnmatchedText(const std::string& unmatched);

// The warning of a directory that could not be read to its end.
std::string DirectoryIncompleteText(const Disk& disk);

// The warning of a directory that comes from sectors the image marks as damaged.
std::string DirectoryDamagedText(const Disk& disk);

// The words of a change to an image, which the command and the page make alike.

// Why the volume of a disk cannot be changed: "it holds no TEVI-DOS volume", sectors of its
// system area (or with system false its data area) missing, short or damaged, a directory
// without its end, files past the end of the data area.
std::string NoVolumeToChangeText();
std::string AreaUnsoundText(bool system);
std::string DirectoryWithoutEndText();
std::string FilesPastDataAreaText();

// "the name NAME PROBLEM": a name given that a record cannot hold; likewise "the disk name".
std::string NameNotStoredText(const std::string& name, const std::string& problem);
std::string DiskNameNotStoredText(const std::string& label, const std::string& problem);

// The lines of a change made: "added NAME (SIZE)", "replaced NAME (SIZE)", "kept NAME: ...
// (-k)", "deleted NAME", "renamed OLD to NEW".
std::string AddedText(const std::string& listed, std::size_t size);
std::string ReplacedFileText(const std::string& listed, std::size_t size);
std::string KeptOnDiskText(const std::string& listed);
std::string DeletedText(const std::string& name);
std::string RenamedText(const std::string& old, const std::string& now);

// "NAME is named so already": a file renamed to the name its record holds.
std::string NamedSoAlreadyText(const std::string& name);

// "no file matches WORDS; nothing was deleted".
std::string NothingDeletedText(const std::string& unmatched);

// "OLD matches N files; rename one at a time".
std::string SeveralMatchText(const std::string& old, std::size_t count);

// "Can't rename OLD to NEW: the disk holds a file of that name".
std::string NameTakenOnDiskText(const std::string& old, const std::string& now);

// "N of MOST records, FREE bytes free": the volume after a change.
std::string RecordsText(std::size_t files, std::size_t most, std::uint64_t free);

// The refusals of a change to an image: compressed with gzip, a zip archive, a disk it
// lacks (it holds count), a disk marked write-protected, a disk whose volume cannot be
// changed for problem, a sector that cannot take the volume's bytes.
std::string CompressedRefusal(const std::string& path);
std::string ZipArchiveRefusal(const std::string& path);
std::string NoDiskToChangeText(const std::string& path, int disk, int count);
std::string WriteProtectedRefusal(const std::string& path, int disk);
std::string DiskProblemRefusal(const std::string& path, int disk, const std::string& problem);
std::string UnwritableSectorRefusal(const std::string& path);

// "disk N is write-protected; written all the same (--ignore-protection)".
std::string WrittenOverProtectionText(int disk);

}  // namespace records
