// Where a run sends the selected files: nowhere (a listing), onto standard output, or into
// folders: the one the user named, or with -x each image's own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/file_identity.h"
#include "records/records.h"
#include "tevigrab/console.h"
#include "tevigrab/options.h"
#include "tevigrab/output/output_folder.h"

namespace tevigrab {

// Files only listed; a volume ends when its listing can no longer be shown.
class ListOnly final : public records::Destination {
  public:
    explicit ListOnly(console::Stream reportStream) : report(reportStream) {}

    std::optional<records::Refusal> Prepare(const records::Disk&, records::Place&) override {
        return std::nullopt;
    }
    records::Outcome Put(const records::File&) override { return {}; }
    bool Broken() const override { return console::ResultOf(report).failed; }

  private:
    console::Stream report;
};

// The files' bytes onto standard output, one after another.
class StandardOutput final : public records::Destination {
  public:
    std::optional<records::Refusal> Prepare(const records::Disk&, records::Place&) override {
        return std::nullopt;
    }
    records::Outcome Put(const records::File& file) override;
    bool Broken() const override { return broken; }

  private:
    bool broken = false;
};

// The folders a run has given images, so that no two images share one, claimed in the
// order the images were given however many are read at once.
class FolderClaims {
  public:
    // For a run of the images runImages, none of which is ever written over.
    explicit FolderClaims(common::FileIdentities runImages) : images(std::move(runImages)) {}

    const common::FileIdentities& Images() const { return images; }

    // Waits until every image before the one numbered image has claimed its folders.
    void WaitForTurn(std::size_t image);

    // The image numbered image has claimed all its folders.
    void PassTurn(std::size_t image);

    // One image's turn: waited for the first time it is taken, and passed on once, at the
    // latest when it goes, so that no way out of an image keeps the images after it waiting.
    class Turn {
      public:
        Turn(FolderClaims& claimsTakenIn, std::size_t imageNumber)
            : claims(claimsTakenIn), image(imageNumber) {}
        ~Turn() { Pass(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        // Waits for the image's turn, the first time.
        void Take();
        // Passes the turn on to the next image, once it has been the image's.
        void Pass();

      private:
        FolderClaims& claims;
        std::size_t image;
        bool taken = false;
        bool passed = false;
    };

    // An image that has claimed a folder: its number, its path, and which file it is.
    struct Claimant {
        std::size_t image;
        std::string path;
        common::FileIdentity file;
    };

    // Claims folder for the image numbered image, at path, the file imageFile: by its
    // identity and by its place, either of which tells it from every other folder; the other
    // image that has it already, if one has.
    std::optional<Claimant> Claim(const output::OutputFolder& folder, std::size_t image,
                                  const std::string& path, const common::FileIdentity& imageFile);

  private:
    const common::FileIdentities images;
    std::mutex lock;
    std::condition_variable turnPassed;
    std::size_t turn = 0;  // the image whose turn it is
    // By folder's identity, and by its place: the image that has it.
    std::map<std::pair<std::uint64_t, std::uint64_t>, Claimant> claimedFiles;
    std::map<std::string, Claimant> claimedPlaces;
};

// The folders of one image's volumes: the one the options name, or with -x the image's
// own (at its place in the tree of a folder given, or beside the image when started from
// Explorer), and inside it a folder for each disk when several disks hold volumes.
class Folders final : public records::Destination {
  public:
    // For the image numbered image of the run; tree: the folders from a folder given down
    // to the image (see FindImages). An image unpacked from an archive names its folder
    // after fileName, and with besideImage has it beside the archive file, at its place
    // inArchive in the folder the archive stands for.
    Folders(const Options& options, FolderClaims& claims, std::size_t image,
            std::vector<std::string> tree, std::string fileName = {}, std::string archiveFile = {},
            std::vector<std::string> inArchive = {});

    std::optional<records::Refusal> Prepare(const records::Disk& disk,
                                            records::Place& place) override;
    void ImagePrepared() override;
    records::Outcome Put(const records::File& file) override;
    bool NamesFiles() const override { return true; }
    void Finish(const records::Disk& disk) override;

  private:
    // Where the disk's volume goes: the folder the user named and the names inside it.
    std::pair<std::string, std::vector<std::string>> FolderOf(const records::Disk& disk) const;

    // Opens the folder names inside base and claims it for the image; why it cannot be the
    // image's, if it cannot.
    std::optional<records::Refusal> Claim(const records::Disk& disk, const std::string& base,
                                          const std::vector<std::string>& names,
                                          output::OpenedFolder& opened);
    // The line that tells how to keep images apart whose folders would be one; none where
    // each image's folder is made beside it.
    std::string KeepApartHint() const;

    const Options& options;
    FolderClaims& claims;
    std::size_t image;
    FolderClaims::Turn turn;  // to claim folders
    std::vector<std::string> tree;
    std::string fileName;
    std::string archiveFile;
    std::vector<std::string> inArchive;
    // Each volume's folder, by disk, from Prepare to Finish; and its path.
    std::map<int, std::unique_ptr<output::OutputFolder>> folders;
    std::map<int, std::string> paths;
};

}  // namespace tevigrab
