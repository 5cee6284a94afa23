// The destinations of a run's files, and what became of each file there.
#include "tevigrab/destinations.h"

#include "records/image_names.h"
#include "records/messages.h"
#include "tevigrab/messages.h"
#include "tevigrab/output/reasons.h"

namespace tevigrab {

// A failed write is reported as a standard output failure with the system's reason. WriteBytes
// refuses everything after the first failure and returns that same error, so a later Put would
// report the first reason again.
records::Outcome StandardOutput::Put(const records::File& file) {
    records::Outcome outcome;
    const common::SystemError error = console::WriteBytes(
        std::string_view(reinterpret_cast<const char*>(file.bytes), file.count));
    if (!error) {
        outcome.result = records::Result::kWritten;
        return outcome;
    }
    // Never cleared, so Broken() stays true from the first failed write on.
    broken = true;
    outcome.result = records::Result::kError;
    outcome.failure = records::Failure::kStandardOutput;
    outcome.reason = common::DescribeSystemError(error);
    return outcome;
}

// Turn starts at 0, so image 0 never waits, while image 2 waits until PassTurn(1) has set turn to
// 2. Numbers must therefore run from 0 without gaps, and each image must pass its turn, or those
// after it wait for ever.
void FolderClaims::WaitForTurn(std::size_t image) {
    std::unique_lock<std::mutex> held(lock);
    turnPassed.wait(held, [&] { return turn >= image; });
}

// Sets turn outright instead of counting it up, so the caller must have had its turn first;
// Turn::Pass sees to that.
void FolderClaims::PassTurn(std::size_t image) {
    {
        const std::lock_guard<std::mutex> held(lock);
        turn = image + 1;
    }
    // All are woken, as each waiter waits for a different number: waking just one might pick an
    // image whose turn has not come and leave the right one asleep.
    turnPassed.notify_all();
}

// Both maps are searched before either is added to, so a refused claim leaves no trace. Claims are
// never taken back during the run.
std::optional<FolderClaims::Claimant> FolderClaims::Claim(const output::OutputFolder& folder,
                                                          std::size_t image,
                                                          const std::string& path,
                                                          const common::FileIdentity& imageFile) {
    const common::FileIdentity& identity = folder.Identity();
    const std::pair<std::uint64_t, std::uint64_t> file(identity.volume, identity.file);
    const std::lock_guard<std::mutex> held(lock);
    // A folder whose identity the system did not give is told apart by its place alone.
    const auto byFile = identity.known ? claimedFiles.find(file) : claimedFiles.end();
    // An image may claim its own folder again, as it does for each of its disks when they share
    // one.
    if (byFile != claimedFiles.end() && byFile->second.image != image) return byFile->second;
    const auto byPlace = claimedPlaces.find(folder.Place());
    if (byPlace != claimedPlaces.end() && byPlace->second.image != image) return byPlace->second;
    const Claimant claimant{image, path, imageFile};
    // On a repeated claim emplace keeps the entry already there.
    if (identity.known) claimedFiles.emplace(file, claimant);
    claimedPlaces.emplace(folder.Place(), claimant);
    return std::nullopt;
}

// The options and the claims are held by reference and must outlive this object. Members go in
// reverse order, so folders still open are closed before turn's destructor passes the turn, which
// may first wait for earlier images.
Folders::Folders(const Options& asked, FolderClaims& taken, std::size_t number,
                 std::vector<std::string> below, std::string name, std::string archive,
                 std::vector<std::string> insideArchive)
    : options(asked),
      claims(taken),
      image(number),
      turn(taken, number),
      tree(std::move(below)),
      fileName(std::move(name)),
      archiveFile(std::move(archive)),
      inArchive(std::move(insideArchive)) {}

void FolderClaims::Turn::Take() {
    if (taken) return;
    claims.WaitForTurn(image);
    taken = true;
}

// The turn is waited for even when nothing was claimed. If image 3 failed early and passed at
// once, turn would become 4 and let image 4 claim before images 1 and 2; image 1 would then set it
// back to 2.
void FolderClaims::Turn::Pass() {
    if (passed) return;
    Take();
    claims.PassTurn(image);
    passed = true;
}

// Must come after the image's last Prepare: Take returns at once from then on, so a later claim
// would be made out of turn.
void Folders::ImagePrepared() { turn.Pass(); }

std::pair<std::string, std::vector<std::string>> Folders::FolderOf(
    const records::Disk& disk) const {
    // Every disk gets the named folder itself, with no names inside it.
    if (!options.each) return {options.directory, {}};
    const std::string& named = fileName.empty() ? disk.image : fileName;
    // Beside the image (beside its archive), its folder is already at its place in the tree
    // of a folder dropped.
    if (options.besideImage) {
        return {records::FolderOfImage(archiveFile.empty() ? disk.image : archiveFile),
                records::VolumeFolderNames(inArchive, named, disk.index, disk.oneOfSeveral)};
    }
    return {options.directory,
            records::VolumeFolderNames(tree, named, disk.index, disk.oneOfSeveral)};
}

std::string Folders::KeepApartHint() const {
    // Beside the image, no other folder to give would keep them apart.
    if (options.besideImage) return {};
    return records::KeepApartHint(options.directory);
}

std::optional<records::Refusal> Folders::Claim(const records::Disk& disk, const std::string& base,
                                               const std::vector<std::string>& names,
                                               output::OpenedFolder& opened) {
    // Opened first, as the claim needs the folder's identity and place.
    opened = output::OutputFolder::Open(base, names, true);
    if (!opened.folder)
        return records::Refusal{
            records::FolderFailureText(opened.making, opened.path, output::ReasonOf(opened)),
            false,
            {}};
    // Two images in one folder would each replace the other's files.
    const std::optional<FolderClaims::Claimant> other =
        claims.Claim(*opened.folder, image, disk.image, disk.imageFile);
    if (!other) return std::nullopt;
    // The same image given twice needs no folder of its own, but to be given once.
    const bool same = other->file.IsSameFile(disk.imageFile);
    return records::Refusal{
        messages::FolderUsedInRunText(
            disk.image, records::FolderUsedText(common::PathInside(base, names), other->path)),
        true, same ? records::SameImageHint(other->path, disk.image) : KeepApartHint()};
}

std::optional<records::Refusal> Folders::Prepare(const records::Disk& disk, records::Place& place) {
    // Taken before any folder is opened, so that which of two images gets a folder depends on the
    // order given, not on which was read faster.
    turn.Take();
    const auto [base, names] = FolderOf(disk);
    output::OpenedFolder opened;
    // The folder of an image of several disks is the image's too, though its files go into
    // a folder for each disk inside it.
    if (options.each && disk.oneOfSeveral) {
        // The last name is the disk's own folder; without it, the names lead to the image's.
        const std::vector<std::string> imageFolder(names.begin(), names.end() - 1);
        if (std::optional<records::Refusal> refused = Claim(disk, base, imageFolder, opened)) {
            return refused;
        }
    }
    // Reuses opened, which lets go of the image's folder; its claim stays.
    if (std::optional<records::Refusal> refused = Claim(disk, base, names, opened)) {
        return refused;
    }
    const std::string path = common::PathInside(base, names);
    // Done before the folder is stored, so no Put can reach it unprotected.
    opened.folder->Protect(disk.imageFile, claims.Images());
    folders[disk.index] = std::move(opened.folder);
    paths[disk.index] = path;
    place.folder = path;
    return std::nullopt;
}

records::Outcome Folders::Put(const records::File& file) {
    // Throws std::out_of_range unless Prepare succeeded for this disk and Finish has not yet run.
    output::OutputFolder& folder = *folders.at(file.disk.index);
    // A copy that lacks bytes no sector gave never replaces a file already there.
    const output::WhenExisting when = options.keepOld          ? output::WhenExisting::kKeepAll
                                      : file.damage.unread > 0 ? output::WhenExisting::kKeepFiles
                                                               : output::WhenExisting::kReplace;
    const output::PutResult put =
        folder.Put(file.name, file.encoding, file.bytes, file.count, when);
    records::Outcome outcome;
    outcome.path = common::PathInside(paths.at(file.disk.index),
                                      {tevidos::NameAsText(file.name, file.encoding)});
    switch (put.outcome) {
        case output::PutOutcome::kCannotCreate:
            outcome.result = records::Result::kError;
            outcome.failure = records::Failure::kCreate;
            outcome.reason = output::ReasonOf(put);
            break;
        case output::PutOutcome::kCannotWrite:
            outcome.result = records::Result::kError;
            outcome.failure = records::Failure::kWrite;
            outcome.reason = output::ReasonOf(put);
            break;
        case output::PutOutcome::kKept:
            outcome.result = records::Result::kKept;
            // False when the file was kept because the new copy has unread bytes, which sets a
            // file kept by option apart.
            outcome.keptAsAsked = options.keepOld;
            break;
        case output::PutOutcome::kWritten:
            outcome.result = records::Result::kWritten;
            break;
        case output::PutOutcome::kUnchanged:
            outcome.result = records::Result::kUnchanged;
            break;
    }
    // Looked at after every outcome, as a file may be left behind whatever became of the put.
    if (put.left != output::LeftFile::kNone) {
        outcome.left =
            put.left == output::LeftFile::kUnfinished
                ? messages::UnfinishedFileText(tevidos::NameAsText(file.name, file.encoding))
                : messages::TemporaryFileText(put.leftName);
        outcome.leftReason = output::LeftReasonOf(put);
    }
    return outcome;
}

// The claim outlives the folder, so a later image of this run is still refused it.
void Folders::Finish(const records::Disk& disk) {
    // Closing the folder gives up its turn, for other runs into it.
    folders.erase(disk.index);
    paths.erase(disk.index);
}

}  // namespace tevigrab
