// The walk of one volume's directory: each file selected, listed, written where the run
// sends it and reported, then the volume's closing lines.
#include "volume_extraction.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "catalogue.h"
#include "console.h"
#include "disk_list.h"
#include "report.h"
#include "salvage_report.h"
#include "selection.h"
#include "tevidos.h"

namespace {

// Why a file could not be put in place, as the error line gives it after the name.
std::string ReasonOf(const PutResult& put) {
    switch (put.reason) {
        case PutReason::kSystem:
            return DescribeSystemError(put.error);
        case PutReason::kIsTheImage:
            return "it is the image being read";
        case PutReason::kReadOnly:
            return "the file is read-only";
        case PutReason::kFolderInTheWay:
            return "a folder of that name exists";
        case PutReason::kChangedMeanwhile:
            return "another program changed it meanwhile";
        case PutReason::kAclUnreadable:
            return "its access control list could not be read";
    }
    return {};
}

// True when a name left as stored holds bytes a UTF-8 terminal cannot show as the disk
// meant them.
bool HasHighBytes(const std::string& name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// What became of one file, for the report's error line and the catalogue.
struct Outcome {
    std::string result = "written";  // the catalogue's word for it
    std::string error;               // the error line's text after "error: ", if any
};

// Writes the file's bytes onto standard output; the error when they did not all go out.
SystemError WriteToStandardOutput(const std::uint8_t* bytes, std::size_t count) {
    errno = 0;
    const bool written = std::fwrite(bytes, 1, count, stdout) == count && std::fflush(stdout) == 0;
    if (written) return {};
    return {static_cast<unsigned long>(errno != 0 ? errno : EIO)};
}

class VolumeWalk {
  public:
    VolumeWalk(const VolumeSource& from, const VolumeTarget& to, const Options& asked,
               Tally& counts)
        : source(from), target(to), options(asked), tally(counts) {}

    ExitStatus Run() {
        const tevidos::AreaCoverage dataRead =
            ReadArea(source.image, tevidos::kDataAreaStart, source.data, tevidos::kDataAreaSize);
        tevidos::Directory directory =
            tevidos::ReadDirectory(source.system, source.systemRead.coverage);
        tevidos::DecodeNames(directory, options.names);
        if (options.catalogue) WriteDiskEntry(directory);
        Selection selection(options.extension, options.patterns, options.names);
        bool allWhole = true;
        for (const tevidos::DirEntry& entry : directory.entries) {
            if (!selection.Takes(entry)) continue;
            allWhole = Extract(entry, dataRead) && allWhole;
            // A listing that cannot be shown is all a list-only run makes; files that
            // cannot reach standard output are all a run onto it makes.
            if ((options.listOnly && console::ReportFailed()) || standardOutputFailed) break;
        }
        for (const std::string& unmatched : selection.Unmatched()) {
            report::Warning("no file matches " + unmatched);
            allWhole = false;
        }
        allWhole = WarnIfDirectoryIncomplete(directory) && allWhole;
        allWhole = WarnIfDirectoryDamaged(directory, source.systemRead.coverage) && allWhole;
        report::Line("");
        report::Line("complete.");
        ++tally.volumes;
        return allWhole ? kExitSuccess : kExitIncomplete;
    }

  private:
    // Lists the entry and sends its file where the run asks. False when the file is
    // incomplete, holds damaged bytes, or did not get where it was sent.
    bool Extract(const tevidos::DirEntry& entry, const tevidos::AreaCoverage& dataRead) {
        const std::string name = tevidos::OutputName(entry);
        if (options.names == NameEncoding::kStored && HasHighBytes(name)) {
            tally.namesWithHighBytes = true;
        }
        report::Listing(entry.number, name, options.names, entry.start, entry.End(), entry.size);
        // The listing of the files done so far survives an interrupt, also in a file or a
        // pipe.
        report::Flush();
        const FileDoubts doubts = DoubtsOf(entry, dataRead);
        const tevidos::BufferRange range = tevidos::FileRange(entry);
        const std::uint8_t* const bytes = source.data + range.begin;
        const auto count = static_cast<std::size_t>(range.end - range.begin);
        Outcome outcome;
        bool whole = false;
        if (options.listOnly) {
            outcome.result = "listed";
            whole = WarnOfDoubts(name, options.names, entry, doubts);
        } else if (target.folder == nullptr) {
            whole = ToStandardOutput(name, entry, doubts, bytes, count, outcome);
        } else {
            whole = IntoFolder(name, entry, doubts, bytes, count, outcome);
        }
        if (options.catalogue) WriteFileEntry(entry, name, doubts, bytes, count, outcome);
        return whole;
    }

    bool ToStandardOutput(const std::string& name, const tevidos::DirEntry& entry,
                          const FileDoubts& doubts, const std::uint8_t* bytes, std::size_t count,
                          Outcome& outcome) {
        const bool whole = WarnOfDoubts(name, options.names, entry, doubts);
        const SystemError error = WriteToStandardOutput(bytes, count);
        if (!error) {
            ++tally.written;
            return whole;
        }
        standardOutputFailed = true;
        Fail("Can't write ", name, " to the standard output: " + DescribeSystemError(error),
             outcome);
        return false;
    }

    bool IntoFolder(const std::string& name, const tevidos::DirEntry& entry,
                    const FileDoubts& doubts, const std::uint8_t* bytes, std::size_t count,
                    Outcome& outcome) {
        // A copy that lacks bytes no sector gave never replaces a file already there.
        const WhenExisting when = options.keepOld     ? WhenExisting::kKeepAll
                                  : doubts.unread > 0 ? WhenExisting::kKeepFiles
                                                      : WhenExisting::kReplace;
        const PutResult put = target.folder->Put(name, options.names, bytes, count, when);
        bool whole = false;
        switch (put.outcome) {
            case PutOutcome::kCannotCreate:
                Fail("Can't create ", name, ": " + ReasonOf(put), outcome);
                break;
            case PutOutcome::kKept:
                outcome.result = "kept";
                ++tally.keptUnchanged;
                if (options.keepOld) {
                    report::FileWarning(name, options.names, " exists, kept as it is");
                    whole = true;
                } else {
                    report::FileWarning(name, options.names,
                                        ": kept the existing file; the new copy would miss " +
                                            std::to_string(doubts.unread) + " bytes");
                }
                break;
            case PutOutcome::kCannotWrite:
                WarnOfDoubts(name, options.names, entry, doubts);
                Fail("Can't write ", name, ": " + ReasonOf(put), outcome);
                break;
            case PutOutcome::kWritten:
            case PutOutcome::kUnchanged:
                const bool unchanged = put.outcome == PutOutcome::kUnchanged;
                outcome.result = unchanged ? "unchanged" : "written";
                ++(unchanged ? tally.keptUnchanged : tally.written);
                whole = WarnOfDoubts(name, options.names, entry, doubts);
                break;
        }
        if (put.leftTemporary.empty()) return whole;
        report::Warning("could not remove the temporary file " + put.leftTemporary + ": " +
                        DescribeSystemError(put.leftTemporaryError));
        return false;
    }

    // Reports the error before, the name, after, and notes it for the catalogue.
    void Fail(const std::string& before, const std::string& name, const std::string& after,
              Outcome& outcome) {
        report::FileError(before, name, options.names, after);
        outcome.result = "error";
        outcome.error = before + NameAsText(name, options.names) + after;
    }

    void WriteDiskEntry(const tevidos::Directory& directory) const {
        catalogue::DiskEntry disk =
            DiskEntryOf(source.image, source.imagePath, source.disk, true, options.names);
        AddVolume(disk, directory, source.systemRead.coverage);
        catalogue::WriteDisk(disk);
    }

    void WriteFileEntry(const tevidos::DirEntry& entry, const std::string& name,
                        const FileDoubts& doubts, const std::uint8_t* bytes, std::size_t count,
                        const Outcome& outcome) const {
        catalogue::FileEntry file;
        file.image = source.imagePath;
        file.disk = source.disk;
        file.number = entry.number;
        file.name = NameAsText(name, options.names);
        file.storedName.assign(entry.storedName.begin(), entry.storedName.end());
        file.storedExtension.assign(entry.storedExtension.begin(), entry.storedExtension.end());
        file.start = entry.start;
        file.end = entry.End();
        file.size = entry.size;
        file.unreadBytes = doubts.unread;
        file.damagedBytes = doubts.damage.bytes;
        file.damagedStatuses = doubts.damage.statuses;
        file.checksums = ChecksumsOf(bytes, count);
        file.result = outcome.result;
        if (target.folder != nullptr && outcome.result != "error") {
            file.path = OutputFolder::PathInside(target.folderPath, file.name);
        }
        file.error = outcome.error;
        catalogue::WriteFile(file);
    }

    const VolumeSource& source;
    const VolumeTarget& target;
    const Options& options;
    Tally& tally;
    bool standardOutputFailed = false;
};

}  // namespace

ExitStatus ExtractVolume(const VolumeSource& source, const VolumeTarget& target,
                         const Options& options, Tally& tally) {
    return VolumeWalk(source, target, options, tally).Run();
}
