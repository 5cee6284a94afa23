// The folder extracted files are written into: each file lands whole under its name, or
// the name keeps what it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/file_identity.h"
#include "common/system_error.h"
#include "tevidos/name_encoding.h"
#include "tevigrab/output/put_result.h"

namespace tevigrab::output {

class OutputFolder;

// Why an output folder could not be opened or made.
enum class FolderFailure {
    kSystem,        // the system refused: OpenedFolder::error says why
    kSymbolicLink,  // a folder on the way inside the base is a symbolic link (on Windows a
                    // junction or another reparse point), which is never followed
};

// What came of opening an output folder.
struct OpenedFolder {
    std::unique_ptr<OutputFolder> folder;  // null when it could not be opened or made
    // Then: the path that failed (the base and the names inside it up to the one that
    // failed, as this system writes paths; empty for the current directory), why, and
    // whether it failed while being made.
    std::string path;
    FolderFailure failure = FolderFailure::kSystem;
    common::SystemError error;
    bool making = false;
};

// An output folder of the run, used by one thread. Opened once, so that names are never
// joined into paths; while a file is being written, a signal (or console event) that ends
// the program removes it first (see signals_and_waits.h). Nothing it removes or moves is
// another program's: every name is checked to hold the program's own file just before.
// Runs that write into one folder take turns: the first to put a file there holds it until
// the folder is closed.
class OutputFolder {
  public:
    // Opens the folder named inside, one name after another, within base (UTF-8 all; base
    // empty for the current directory). base is followed wherever it leads, as the user
    // named it; no folder of inside ever is when it is a symbolic link. With make, base and
    // then each name inside are made when missing, as mkdir -p makes them. Only writing
    // into the folder needs permission: a folder the user may write but not read takes the
    // files.
    static OpenedFolder Open(const std::string& base, const std::vector<std::string>& inside,
                             bool make);

    virtual ~OutputFolder() = default;

    // Which folder it is, however it was reached: two opened folders are the same one when
    // their identities are, also when their names differ only in case.
    const common::FileIdentity& Identity() const { return identity; }

    // Where it is: the base, and each name inside as the folder that holds it spells it
    // (see StoredSpelling). Two folders opened at one place are the same one, also where
    // the system numbers its nodes by the path that reached them, which their identities
    // then do not tell.
    const std::string& Place() const { return place; }

    // The files that must never be replaced or written, whatever name reaches them: the
    // image being read, and every image of the run (which outlive the folder).
    void Protect(const common::FileIdentity& image, const common::FileIdentities& runImages) {
        protectedFile = image;
        imagesOfTheRun = &runImages;
    }

    // Puts count bytes under name, a name from the disk read in encoding that holds no
    // separator. A new name is created for them; what stands at an existing one is replaced
    // as when says (a link at the name too, never what it points to) only once they have
    // been written whole beside it, and left alone when it holds them already, when the
    // user may not write it, or when the name is only another file's short name. Until it
    // returns, or the file is in its place, the run's interrupt hook names it as not
    // written.
    virtual PutResult Put(const std::string& name, tevidos::NameEncoding encoding,
                          const std::uint8_t* bytes, std::size_t count, WhenExisting when) = 0;

    // A file that a rewrite replaces, as it was when it was read.
    struct ReadFile {
        common::FileIdentity identity;
        const std::uint8_t* bytes;
        std::size_t count;
    };

    // Looks at the new bytes of a rewrite once their file, flushed, has read back as exactly
    // those bytes: true when they are what was meant.
    using ReadBackCheck = std::function<bool()>;

    // Takes the folder's turn now, as the first Put takes it, so that a file read before a
    // rewrite is read while no other run writes there.
    virtual void TakeTurnNow() = 0;

    // Puts count bytes under name (UTF-8, no separator) in place of old, the file name held
    // when it was read, or under a free name when old is null: written whole into a new file
    // beside it, flushed, read back and compared with bytes, looked at by check, and only
    // then put in its place
    // in one step; a replacement takes old's permission bits, ACL, group and owner as Put's
    // do. The folder is flushed afterwards. Refused with kChangedMeanwhile, the name left as
    // it stands, when it no longer holds old with exactly old's bytes (with a free name:
    // when the name has been taken meanwhile), kReadBackDiffers when check refuses. On any
    // failure no new file stays.
    virtual PutResult Rewrite(const std::string& name, const ReadFile* old,
                              const std::uint8_t* bytes, std::size_t count,
                              const ReadBackCheck& check) = 0;

  protected:
    OutputFolder(const common::FileIdentity& folder, std::string where)
        : identity(folder), place(std::move(where)) {}

    common::FileIdentity protectedFile;
    const common::FileIdentities* imagesOfTheRun = &kNoImages;

  private:
    static inline const common::FileIdentities kNoImages;

    common::FileIdentity identity;
    std::string place;
};

}  // namespace tevigrab::output
