// The words of every error, warning and note that the command's report, its destinations,
// the catalogue and the page share, each made in one place so that they say it alike.
#pragma once

#include <string>

#include "common/system_error.h"
#include "d88/d88.h"
#include "records/records.h"

namespace records {

// The words for why an image is no D88 image as it stands ("a zip archive").
std::string ProblemText(D88::ImageProblem problem);

// "not a D88 image: WHY", after the image's path or a change's "Can't write IMAGE: ".
std::string NotD88ImageText(D88::ImageProblem problem);

// The words for the bytes left aside after an image's gzip data, which zcat warns of.
std::string BytesLeftAsideText();

// The text of the error line of an image that could not be opened, after "error: ".
std::string FailureText(const ImageFailure& failure);

// The text of the error line of a disk whose header could not be read, after "error: ".
std::string HeaderFailureText(const Disk& disk);

// The text of the error line of a read of the disk's image that failed for error, after
// "error: ": "Can't read IMAGE: REASON", with the disk for one of several.
std::string ReadFailureText(const Disk& disk, SystemError error);

// The text of the failure's error line after "error: ", the file's name given as name.
std::string FailureText(const Outcome& outcome, const std::string& name);

// "not TEVI-DOS format": a disk that holds no TEVI-DOS volume, as its line says it.
std::string NotTeviDosText();

// Why a disk holds no volume, as the page shows it: its header unread, its system sectors
// missing, or not TEVI-DOS format.
std::string NoVolumeText(const Disk& disk);

// "PATH holds no image (.d88, .d77, .88d)": a folder or an archive without images.
std::string HoldsNoImageText(const std::string& path);

// "its folder FOLDER is already used by OTHER": an image whose files would go where
// another image's go.
std::string FolderUsedText(const std::string& folder, const std::string& other);

// The refusal of a change to an image the page read inside an archive, which nothing writes
// back into.
std::string InsideArchiveRefusal(const std::string& path);

}  // namespace records
