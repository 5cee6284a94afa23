// The run's report for people: the listing of every volume, the lines that set images and
// volumes apart, and every error and warning line, each beginning with "error: " or
// "warning: ", made from the walk's records; and the command's own lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"
#include "tevigrab/console.h"
#include "tevigrab/output/signals_and_waits.h"

namespace tevigrab {

namespace report {

// What the report shows, and where.
struct Style {
    console::Stream stream = console::Stream::kOutput;
    // The listing and the lines around it; without, only the problems, each naming its
    // image (and its disk where the image has several).
    bool listing = true;
    bool eachImage = false;      // -x: images set apart, each volume's line says where it goes
    bool diskAsked = false;      // -d: each volume's line names its disk
    bool test = false;           // -t: an image that is no D88 image says why in its error
    bool severalImages = false;  // --disks heads each image's list with its path (-x too)
    bool disks = false;          // --disks: an image without disks says it is no D88 image
};

// What the report has told, for the run's summary.
struct Counts {
    int images = 0;
    int archives = 0;   // opened, those inside others among them
    int volumes = 0;    // read, or with --disks listed as TEVI-DOS volumes
    int disks = 0;      // listed by --disks
    int written = 0;    // into a folder, or onto standard output
    int unchanged = 0;  // the folder held the bytes already
    int kept = 0;       // what stood at the name was kept
    int listed = 0;     // listed only (-l, -t)
    int withWarnings = 0;
    int errors = 0;                   // error lines
    int warnings = 0;                 // warning lines
    bool namesWithHighBytes = false;  // a name listed as stored holds bytes 80h-FFh

    Counts& operator+=(const Counts& more);
};

// Makes the report's lines of the records it is told into text, for the style's stream.
class ReportOutlet final : public records::Outlet {
  public:
    // fileStarting is called once the listing line of a file is made, before the file goes
    // anywhere: the text made so far may be written out then. The "TEVIGRAB: note: " lines
    // for standard error go into notes.
    ReportOutlet(const Style& style, std::string& text, std::string& notes,
                 std::function<void()> fileStarting);

    const Counts& Told() const { return counts; }

    // A folder given with -x could not be read, for reason; or holds no image.
    void FolderUnread(const std::string& path, const std::string& reason);
    void FolderWithoutImages(const std::string& path);
    // A link named as an image, in a folder searched, that reaches no file, and why.
    void BrokenLink(const std::string& path, const std::string& reason);
    // An archive could not be read on, as line says.
    void ArchiveUnread(const std::string& line);

    void ImageStarts(const std::string& path) override;
    void ImageFailed(const records::ImageFailure& failure) override;
    void ImageOpened(const records::Image& image) override;
    void NoSuchDisk(const records::Image& image, int disk) override;
    void DisksStart(const records::Image& image) override;
    void DiskListed(const records::Disk& disk) override;
    void DiskWithoutVolume(const records::Disk& disk) override;
    void VolumeRefused(const records::Disk& disk, const records::Refusal& refusal) override;
    void VolumeStarts(const records::Disk& disk, const records::Place& place) override;
    void FileStarts(const records::File& file) override;
    void FileDone(const records::File& file, const records::Outcome& outcome) override;
    void VolumeEnds(const records::Disk& disk, const records::VolumeEnd& end) override;
    void ImageEnds(const std::string& path, const records::ImageEnd& end) override;

  private:
    void Line(std::string_view line);
    void Error(const std::string& text);
    void Warning(const std::string& text);
    void Note(const std::string& text);
    // An error or warning line about a file: before, its name, after.
    void FileProblem(const char* kind, const records::File& file, const std::string& before,
                     const std::string& after);
    // Warns of the file's unread and damaged bytes; true when it did.
    bool WarnOfDamage(const records::File& file);
    // The words that begin a problem line about disk: its image and, where the image has
    // several, the disk; nothing when the listing shows where the line belongs.
    std::string About(const records::Disk& disk) const;
    // The error line of the image at path that is no D88 image, with the reason.
    void NoImage(const std::string& path);
    // Sets the disks of one image apart.
    void BeforeDisk();

    const Style& style;
    std::string& text;
    std::string& notes;
    std::function<void()> fileStarting;
    Counts counts;
    // Of the image under way.
    int disksShown = 0;
    bool noD88 = false;       // the image is no D88 image, for the reason in problem
    bool reasonTold = false;  // a line has given that reason
    d88::D88::ImageProblem problem = d88::D88::ImageProblem::kNone;
};

// The command's own lines, written at once to the style's stream: a plain line (only when
// the style shows the listing unless always), an error line, and on standard error apart
// from the report "TEVIGRAB: error: " and "TEVIGRAB: note: " lines.
void WriteLine(const Style& style, std::string_view line, bool always = false);
void WriteError(const Style& style, std::string_view text);
void WriteStreamError(std::string_view text);
void WriteNote(std::string_view text);

// Says on standard error that a signal ended the run, and which files, names from the disk
// read in encoding within the folders they were going into, were under way and are not
// written.
void WriteInterrupted(const std::vector<output::signals_and_waits::NotWritten>& notWritten,
                      tevidos::NameEncoding encoding);

// Says on standard error that the run waits for another run writing into folder.
void WriteWaiting(const std::string& folder);

// Says on standard error that the run cannot take turns with other runs writing into
// folder, and why.
void WriteCannotTakeTurns(const std::string& folder, const std::string& why);

// The words "1 image", "2 images".
std::string Counted(int count, const char* one, const char* several);

}  // namespace report

}  // namespace tevigrab
