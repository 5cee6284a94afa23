// Changing an image on the command line: the files given read, the image read in the turn of
// its folder, the change made by the image editor, and the new image put in the image's place
// by the output folder once it reads back as planned.
#include "tevigrab/image_change.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "d88/d88.h"
#include "records/image_edit.h"
#include "records/messages.h"
#include "records/records.h"
#include "tevidos/tevidos.h"
#include "tevigrab/destinations.h"
#include "tevigrab/messages.h"
#include "tevigrab/output/output_folder.h"
#include "tevigrab/output/reasons.h"
#include "tevigrab/output/signals_and_waits.h"

namespace tevigrab {

namespace {

// Why a change was refused or failed, for its error line, and its status.
struct Failure {
    std::string text;
    records::ExitStatus status = records::kExitStopped;
};

// The bytes of the host file at path, or why they cannot be had.
std::optional<std::vector<std::uint8_t>> ReadHostFile(const std::string& path,
                                                      std::string& problem) {
    d88::ImageFile::Opened opened = d88::ImageFile::Open(path.c_str(), {}, {}, false);
    if (!opened.file) {
        problem = records::CannotOpenText(path, common::DescribeSystemError(opened.error.error));
        return std::nullopt;
    }
    const std::int64_t length = opened.file->Length();
    // More than any file a disk holds is refused by its size alone, unread.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(length, tevidos::kMaxFileSize + 1));
    std::vector<std::uint8_t> bytes(wanted);
    if (opened.file->ReadShared(0, bytes.data(), wanted) != wanted) {
        problem = records::ReadShortText(path);
        return std::nullopt;
    }
    if (length > tevidos::kMaxFileSize) {
        problem = messages::HostFileTooLargeText(path, length, tevidos::kMaxFileSize);
        return std::nullopt;
    }
    return bytes;
}

// A host file read: its bytes, or why they cannot be had.
struct HostFile {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string problem;
};

// The most threads that read host files at once, and the fewest files for each: a new
// image's many small files cost more to open than to read, and the system opens several at
// once (three take 317 files in half the time one takes; a fourth adds little).
constexpr std::size_t kHostFileReaders = 3;
constexpr std::size_t kFilesPerReader = 32;

// The host files at paths, in their order, read by several threads where there are many;
// after one that cannot be had no other is begun, so that its line comes without waiting.
std::vector<HostFile> ReadHostFiles(const std::vector<std::string>& paths) {
    std::vector<HostFile> files(paths.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto read = [&paths, &files, &next, &failed] {
        // Looked at before a file is taken, so that every file before the one that failed
        // is read.
        while (!failed) {
            const std::size_t at = next++;
            if (at >= paths.size()) break;
            files[at].bytes = ReadHostFile(paths[at], files[at].problem);
            if (!files[at].bytes) failed = true;
        }
    };
    const std::size_t readers =
        std::min<std::size_t>(kHostFileReaders, std::max(1u, std::thread::hardware_concurrency()));
    const std::size_t helpers = std::min(readers - 1, paths.size() / kFilesPerReader);
    std::vector<std::thread> others;
    for (std::size_t helper = 0; helper < helpers; ++helper) {
        // Where no thread can be started, this one reads the rest.
        try {
            others.emplace_back(read);
        } catch (const std::system_error&) {
            break;
        }
    }
    read();
    for (std::thread& other : others) other.join();
    return files;
}

// One operand of --create or --append: a host file, and the name it takes on the disk: the
// file's own, or the one after "::" (FILE::NAME.EXT, as mcopy is given ::NAME).
struct Operand {
    std::string path;
    std::string diskName;
};

Operand OperandOf(const std::string& text) {
    const std::size_t marker = text.rfind("::");
    if (marker != std::string::npos && marker > 0) {
        return {text.substr(0, marker), text.substr(marker + 2)};
    }
    return {text, text.substr(common::NameStart(text))};
}

records::image_edit::Kind KindOf(ImageChange change) {
    switch (change) {
        case ImageChange::kCreate:
            return records::image_edit::Kind::kCreate;
        case ImageChange::kDelete:
            return records::image_edit::Kind::kDelete;
        case ImageChange::kRename:
            return records::image_edit::Kind::kRename;
        case ImageChange::kAppend:
        case ImageChange::kNone:
            break;
    }
    return records::image_edit::Kind::kAppend;
}

// An image and the change to it, from the first look to the line that sums it up.
class ImageChangeRun {
  public:
    ImageChangeRun(const Options& asked, const report::Style& shown)
        : options(asked), style(shown), path(asked.images.front()) {}

    records::ExitStatus Run() {
        // A signal that ends the run removes the new image's file and says so.
        output::signals_and_waits::Hooks hooks;
        hooks.interrupted =
            [](const std::vector<output::signals_and_waits::NotWritten>& notWritten) {
                report::WriteInterrupted(notWritten, tevidos::NameEncoding::kStored);
            };
        hooks.waiting = report::WriteWaiting;
        output::signals_and_waits::Install(std::move(hooks));
        const std::optional<Failure> failure = Make();
        if (failure) {
            report::WriteError(style, failure->text);
            return failure->status;
        }
        return status;
    }

  private:
    std::optional<Failure> Make() {
        if (path == "-") {
            return Failure{messages::StandardInputUnchangedText()};
        }
        if (std::optional<Failure> failure = TakeRequest()) return failure;
        const std::size_t nameAt = common::NameStart(path);
        std::string folderPath = path.substr(0, nameAt);
        // "disks/" names the folder "disks"; "/" alone stays the root.
        while (folderPath.size() > 1 && common::IsPathSeparator(folderPath.back()))
            folderPath.pop_back();
        const std::string name = path.substr(nameAt);
        output::OpenedFolder opened = output::OutputFolder::Open(folderPath, {}, false);
        if (!opened.folder) {
            return Failure{records::FolderFailureText(false, opened.path,
                                                      common::DescribeSystemError(opened.error))};
        }
        folder = std::move(opened.folder);
        // Before the image is read: a run that writes it meanwhile is waited for.
        folder->TakeTurnNow();
        const bool creating = options.change == ImageChange::kCreate;
        if (std::optional<Failure> failure = creating ? PlanNewImage() : PlanChangedImage()) {
            return failure;
        }
        if (edit->refusal) return Failure{*edit->refusal};
        if (!edit->changed) {
            WriteLines();
            return std::nullopt;
        }
        const output::OutputFolder::ReadFile read{identity, oldImage.data(), oldImage.size()};
        // Once the file has read back as the planned image's bytes exactly, the volume those
        // bytes hold is read as every run reads it.
        const output::PutResult put = folder->Rewrite(
            name, creating ? nullptr : &read, edit->plan.image.data(), edit->plan.image.size(),
            [this] { return records::image_edit::ReadsBackAsPlanned(edit->plan); });
        if (put.outcome != output::PutOutcome::kWritten) {
            std::string text = put.outcome == output::PutOutcome::kCannotCreate
                                   ? records::CannotCreateText(path, output::ReasonOf(put))
                                   : records::CannotWriteText(path, output::ReasonOf(put));
            if (put.left != output::LeftFile::kNone) {
                text += messages::TemporaryLeftText(put.leftName,
                                                    common::DescribeSystemError(put.leftError));
            }
            return Failure{text, records::kExitIncomplete};
        }
        if (creating) report::WriteLine(style, messages::CreatedText(path));
        WriteLines();
        if (put.left != output::LeftFile::kNone) {
            // The new image is in place; the old one stays beside it, and says so.
            report::WriteLine(style,
                              messages::OldImageLeftText(
                                  put.leftName, common::DescribeSystemError(put.leftError)),
                              true);
            status = records::kExitIncomplete;
        }
        return std::nullopt;
    }

    // What the options ask to change, the files to add read.
    std::optional<Failure> TakeRequest() {
        request.kind = KindOf(options.change);
        request.disk = options.disk.value_or(0);
        request.encoding = options.nameEncoding;
        request.label = options.label;
        request.keepOld = options.keepOld;
        request.ignoreProtection = options.ignoreProtection;
        request.extension = options.extension;
        request.patterns = options.patterns;
        if (request.kind != records::image_edit::Kind::kCreate &&
            request.kind != records::image_edit::Kind::kAppend) {
            request.names = options.changeOperands;
            return std::nullopt;
        }
        std::vector<Operand> operands;
        std::vector<std::string> paths;
        for (const std::string& text : options.changeOperands) {
            operands.push_back(OperandOf(text));
            paths.push_back(operands.back().path);
        }
        std::vector<HostFile> files = ReadHostFiles(paths);
        for (std::size_t at = 0; at < operands.size(); ++at) {
            // The first in the order given that cannot be had, as when they are read in turn.
            if (!files[at].bytes) return Failure{files[at].problem};
            request.files.push_back({operands[at].diskName, std::move(*files[at].bytes)});
        }
        return std::nullopt;
    }

    // The new image of --create.
    std::optional<Failure> PlanNewImage() {
        if (d88::ImageFile::Open(path.c_str(), {}, {}, false).file) {
            return Failure{messages::ImageExistsText(path)};
        }
        edit = records::image_edit::Create(path, std::move(request));
        return std::nullopt;
    }

    // The image with the change made to the volume of its chosen disk.
    std::optional<Failure> PlanChangedImage() {
        d88::D88 disk;
        if (!disk.Open(path.c_str())) {
            records::ImageFailure failed;
            failed.path = path;
            failed.error = disk.OpenError();
            return Failure{records::FailureText(failed)};
        }
        if (disk.ImageCompressed()) {
            return Failure{records::CompressedRefusal(path)};
        }
        identity = disk.ImageIdentity();
        if (!identity.known) return Failure{messages::NoFileOfItsOwnText(path)};
        oldImage.resize(static_cast<std::size_t>(disk.ImageLength()));
        if (disk.ReadImage(0, oldImage.data(), oldImage.size()) != oldImage.size()) {
            return Failure{records::ReadShortText(path)};
        }
        // The change is planned from the very bytes the exchange finds still in the image's
        // place, or else leaves it alone: the file is read once.
        d88::D88 read;
        read.OpenInPlace(oldImage);
        edit = records::image_edit::Change(path, read, oldImage, std::move(request));
        return std::nullopt;
    }

    void WriteLines() const {
        for (const std::string& line : edit->lines) report::WriteLine(style, line);
        report::WriteLine(style, edit->RecordsLine());
    }

    const Options& options;
    const report::Style& style;
    const std::string path;
    records::ExitStatus status = records::kExitSuccess;  // of a change made
    records::image_edit::Request request;
    std::unique_ptr<output::OutputFolder> folder;
    common::FileIdentity identity;
    std::vector<std::uint8_t> oldImage;
    // Made by the plan alone: an edit holds the volume's areas, some 1.4 MB.
    std::optional<records::image_edit::Edit> edit;
};

}  // namespace

records::ExitStatus ChangeImage(const Options& options, const report::Style& style) {
    return ImageChangeRun(options, style).Run();
}

}  // namespace tevigrab
