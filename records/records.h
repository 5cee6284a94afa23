// What a walk over D88 images finds, one record at a time, and the two sides it meets: the
// outlets that turn the records into a report, a catalogue or a page, and the destination
// that puts the selected files somewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "common/system_error.h"
#include "d88/d88.h"
#include "records/checksums.h"
#include "records/file_damage.h"
#include "tevidos/area_coverage.h"
#include "tevidos/name_encoding.h"
#include "tevidos/tevidos.h"

namespace records {

// Where an image unpacked from an archive lies; nothing for an image file.
struct ImageOrigin {
    // The archives, outermost first: the path given, then each one's path inside the one
    // before it.
    std::vector<std::string> archives;
    std::string member;  // the image's path in the innermost archive
};

// An image that was opened.
struct Image {
    std::string path;  // as given (UTF-8); for a member of an archive, as the report names it
    ImageOrigin origin;
    std::int64_t size = 0;
    // Of the whole image, when the walk takes them.
    std::optional<Checksums> checksums;
    bool checksumsLater = false;  // they are being taken, and come with ImageSummed
    int diskCount = 0;
    // Why the file is no D88 image as it stands, when the reader sees a reason.
    d88::D88::ImageProblem problem = d88::D88::ImageProblem::kNone;
    // It was unpacked from gzip data followed by bytes that begin no gzip member, which
    // were left aside (see BytesLeftAsideText in messages.h).
    bool bytesLeftAside = false;
};

// An image that could not be opened.
struct ImageFailure {
    std::string path;
    d88::ImageOpenError error;
    ImageOrigin origin;
    // For a member of an archive that could not be unpacked: the line that says why.
    std::string unpacking;
};

// Why a disk holds no TEVI-DOS volume.
enum class NoVolume {
    kHeaderUnread,  // its header could not be read: nothing more is known of it
    kNoSignature,   // its system sectors were read, and do not begin with the signature
    kSystemUnread,  // its system sectors are missing
};

// A disk of an image, as its header and its SystemArea show it.
struct Disk {
    std::string image;               // the image's path
    common::FileIdentity imageFile;  // which file the image is, so that nothing is written over it
    int index = 0;                   // as --disk takes it
    int diskCount = 0;               // of the image
    // The walk reads several disks of the image: lines about this one name it ("disk 1").
    bool oneOfSeveral = false;
    bool headerRead = false;
    std::string name;  // from the header, read in encoding
    tevidos::NameEncoding encoding = tevidos::NameEncoding::kStored;
    int mediaType = -1;
    bool writeProtected = false;
    std::optional<NoVolume> noVolume;  // empty: it holds a TEVI-DOS volume
    // Why a read of its header or SystemArea failed, when the system said: then noVolume
    // is for lack of bytes that were there.
    common::SystemError readError;
    // For a volume: whether its directory was walked to its end, how many records were read,
    // and which of the bytes it came from are from damaged sectors.
    bool directoryComplete = true;
    std::size_t entries = 0;
    tevidos::Damage directoryDamage;
    // For a volume whose directory reaches its end marker: the bytes of the data area after
    // its last file, as many as a file added may have.
    std::optional<std::uint64_t> freeBytes;
    // Which bytes of the SystemArea, and of a volume's DataArea once it is read, came from
    // the disk, sector by sector: what a map of the disk shows.
    tevidos::AreaCoverage systemRead{tevidos::kSectorSize};
    std::shared_ptr<const tevidos::AreaCoverage> dataRead;

    bool HoldsVolume() const { return !noVolume.has_value(); }
};

// The media type byte as users know it: 2D, 2DD, 2HD, or the byte in hexadecimal (30h).
std::string MediaName(int mediaType);

// True when the reader's problem is one of a file that is no D88 image at all: it holds
// no disk the walk reads.
bool IsNoImage(d88::D88::ImageProblem problem);

// One selected file of a volume, with its bytes as the image gives them.
struct File {
    const Disk& disk;
    const tevidos::DirEntry& entry;  // its number, stored name, place and size
    std::string name;                // the name it is written under, read in the encoding
    tevidos::NameEncoding encoding;
    FileDamage damage;
    const std::uint8_t* bytes;  // valid while the outlets and the destination see the record
    std::size_t count;
    const Checksums* checksums;  // when the walk takes them; valid as bytes is
};

// What became of a file.
enum class Result {
    kWritten,    // written, into a folder or onto standard output
    kUnchanged,  // the folder held exactly its bytes already
    kKept,       // what stood at its name was kept: as asked (-k), or for lack of bytes
    kListed,     // only listed (-l, -t)
    kReplaced,   // not put: a later file of the volume has the same name in the folder
    kError,      // it could not be put where it was sent
};

// How a file could not be put where it was sent.
enum class Failure {
    kNone,
    kCreate,          // "Can't create NAME: REASON"
    kWrite,           // "Can't write NAME: REASON"
    kStandardOutput,  // "Can't write NAME to the standard output: REASON"
};

// What became of one file, as the destination tells it.
struct Outcome {
    Result result = Result::kListed;
    bool keptAsAsked = false;  // with kKept: -k kept it; else a copy that lacks bytes did
    Failure failure = Failure::kNone;
    std::string reason;  // with a failure, in the system's or the program's words (UTF-8)
    std::string path;    // where the file is in its folder, when it went into one
    // A file the folder had to leave, as the warning names it ("the temporary file NAME"),
    // and why; empty when none.
    std::string left;
    std::string leftReason;
    // With kReplaced: the number of the last file of the same name, which takes the name;
    // and whether an earlier file of the volume was replaced by it already.
    int replacedBy = 0;
    bool replacedBefore = false;
};

// Where the files of a volume go, as the lines about it name it.
struct Place {
    std::string folder;  // the folder's path; empty when the files go into none
};

// Why a volume's files cannot go where they are to go; the image stops there.
struct Refusal {
    std::string text;         // the error line's text after "error: "
    bool namesImage = false;  // the text names the image already
    std::string hint;         // a line that tells what to do instead; empty when none
};

// What the end of a volume found.
struct VolumeEnd {
    std::vector<std::string> unmatched;  // each as the words after "no file matches"
    // Why a read of the volume's DataArea failed, when the system said: its files lack
    // the bytes it would have given.
    common::SystemError readError;
};

// Why an image stopped before a volume or at a refusal, so that its status is 2.
enum class Stop {
    kNone,        // it did not stop
    kNotOpened,   // it could not be opened, or read as far as its disks (ImageFailed says why)
    kNoSuchDisk,  // the disk asked for is not in it (NoSuchDisk)
    kNoDisk,      // it holds no disk to read or list: it is no D88 image
    kNoVolume,    // the one disk read holds no volume (DiskWithoutVolume says why)
    kNoDiskHoldsVolume,  // none of its several disks holds a volume
    kRefused,            // a volume's files cannot go where they are to go (VolumeRefused)
};

// What the end of an image found.
struct ImageEnd {
    int volumes = 0;  // volumes read
    Stop stop = Stop::kNone;
};

// Takes the records of a walk, in the order the walk finds them. Every call is optional.
class Outlet {
  public:
    virtual ~Outlet() = default;

    // Before anything about an image, given its path.
    virtual void ImageStarts(const std::string&) {}
    virtual void ImageFailed(const ImageFailure&) {}
    // An image that was opened; its checksums, when they are taken, may come later.
    virtual void ImageOpened(const Image&) {}
    // The checksums of an image told of without them, once they are taken.
    virtual void ImageSummed(const Image&) {}
    // The disk asked for is not in the image.
    virtual void NoSuchDisk(const Image&, int) {}
    // --disks: the list of the image's disks begins, then each disk in turn.
    virtual void DisksStart(const Image&) {}
    virtual void DiskListed(const Disk&) {}
    // A disk the walk read that holds no volume.
    virtual void DiskWithoutVolume(const Disk&) {}
    // A volume's files cannot go where they are to go.
    virtual void VolumeRefused(const Disk&, const Refusal&) {}
    virtual void VolumeStarts(const Disk&, const Place&) {}
    // A selected file, before it goes anywhere; then what became of it.
    virtual void FileStarts(const File&) {}
    virtual void FileDone(const File&, const Outcome&) {}
    virtual void VolumeEnds(const Disk&, const VolumeEnd&) {}
    virtual void ImageEnds(const std::string&, const ImageEnd&) {}
};

// Sends every record to each of several outlets in turn.
class Outlets final : public Outlet {
  public:
    explicit Outlets(std::vector<Outlet*> each) : outlets(std::move(each)) {}

    void ImageStarts(const std::string& path) override;
    void ImageFailed(const ImageFailure& failure) override;
    void ImageOpened(const Image& image) override;
    void ImageSummed(const Image& image) override;
    void NoSuchDisk(const Image& image, int disk) override;
    void DisksStart(const Image& image) override;
    void DiskListed(const Disk& disk) override;
    void DiskWithoutVolume(const Disk& disk) override;
    void VolumeRefused(const Disk& disk, const Refusal& refusal) override;
    void VolumeStarts(const Disk& disk, const Place& place) override;
    void FileStarts(const File& file) override;
    void FileDone(const File& file, const Outcome& outcome) override;
    void VolumeEnds(const Disk& disk, const VolumeEnd& end) override;
    void ImageEnds(const std::string& path, const ImageEnd& end) override;

  private:
    std::vector<Outlet*> outlets;
};

// Where the selected files of each volume go.
class Destination {
  public:
    virtual ~Destination() = default;

    // Makes ready for the files of the volume on disk: where they go, or why they cannot go
    // there. Called for every volume of an image before the first is read.
    virtual std::optional<Refusal> Prepare(const Disk& disk, Place& place) = 0;

    // Every volume of the image has been prepared: called before the first of its volumes
    // is read, or its disks are listed. A destination that takes turns with other images
    // passes its turn on at the latest when it goes, whatever way its image ends.
    virtual void ImagePrepared() {}

    // Puts the file where the volume's files go.
    virtual Outcome Put(const File& file) = 0;

    // True when the files go under their names into one folder, where a later file of the
    // same name replaces an earlier one: the walk puts only the last of them.
    virtual bool NamesFiles() const { return false; }

    // The last file of the volume on the disk has been put.
    virtual void Finish(const Disk&) {}

    // True once nothing more can go where the files go (standard output has failed): the
    // walk ends the volume there.
    virtual bool Broken() const { return false; }
};

// A destination that takes no file: every file is only listed.
class Nowhere final : public Destination {
  public:
    std::optional<Refusal> Prepare(const Disk&, Place&) override { return std::nullopt; }
    Outcome Put(const File&) override { return {}; }
};

}  // namespace records
