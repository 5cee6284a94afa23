// The folder extracted files are written into: each file lands whole under its name, or
// the name keeps what it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "file_identity.h"
#include "name_encoding.h"
#include "system_error.h"

// What became of one file put into the folder.
enum class PutOutcome {
    kWritten,       // the name now holds the bytes
    kUnchanged,     // the name held exactly the bytes already and was left alone
    kKept,          // the name holds something the run was told to keep (see WhenExisting)
    kCannotCreate,  // the name could not be given the bytes; it holds what it held
    kCannotWrite,   // the bytes could not be written whole; the name holds what it held
};

// Why a file could not be created or written.
enum class PutReason {
    kSystem,            // the system refused: PutResult::error says why
    kIsTheImage,        // the name reaches the image being read
    kReadOnly,          // the file at the name is one the user may not write
    kFolderInTheWay,    // a folder stands at the name
    kChangedMeanwhile,  // another program changed the name, or the new copy, meanwhile
    kAclUnreadable,     // the file's ACL could not be read, so the copy could not keep it
};

// What to do when the name holds something already.
enum class WhenExisting {
    kReplace,    // replace it, unless it holds the bytes already
    kKeepFiles,  // keep a file of other bytes: the new copy is incomplete; replace the rest
    kKeepAll,    // keep whatever stands at the name
};

// What came of putting one file into the folder.
struct PutResult {
    PutOutcome outcome = PutOutcome::kWritten;
    PutReason reason = PutReason::kSystem;  // when it could not be created or written
    SystemError error;                      // with PutReason::kSystem
    // A temporary file left in the folder because it could not be removed, and why; empty
    // when none is.
    std::string leftTemporary;
    SystemError leftTemporaryError;

    static PutResult Written() { return {}; }
    static PutResult Failed(PutOutcome outcome, SystemError error) {
        return {outcome, PutReason::kSystem, error, {}, {}};
    }
    static PutResult Refused(PutOutcome outcome, PutReason reason) {
        return {outcome, reason, {}, {}, {}};
    }
    static PutResult WithOutcome(PutOutcome outcome) {
        return {outcome, PutReason::kSystem, {}, {}, {}};
    }
};

class OutputFolder;

// What came of opening an output folder.
struct OpenedFolder {
    std::unique_ptr<OutputFolder> folder;  // null when it could not be opened or made
    SystemError error;                     // then: why
    bool making = false;                   // the error came when the folder was being made
};

// The output folder of one run. Opened once, so that names are never joined into paths;
// while a file is being written, the signals (or console events) that end the program
// remove it first. Nothing it removes or moves is another program's: every name is checked
// to hold the program's own file just before.
class OutputFolder {
  public:
    // Opens the folder at path (UTF-8; empty for the current directory), made first with
    // the folders on its way (as mkdir -p makes them) when it does not exist and make is
    // true. Only writing into it needs permission: a folder the user may write but not
    // read takes the files.
    static OpenedFolder Open(const std::string& path, bool make);

    // The path of name inside the folder at folder (UTF-8 both, folder empty for the
    // current directory), written as this system writes paths.
    static std::string PathInside(const std::string& folder, const std::string& name);

    // Where the last name of path begins, after the folders on its way, as this system
    // writes paths; 0 when it has none.
    static std::size_t NameStart(const std::string& path);

    virtual ~OutputFolder() = default;

    // The file that must never be replaced or written, whatever name reaches it: the image.
    void Protect(const FileIdentity& file) { protectedFile = file; }

    // Puts count bytes under name, a name from the disk read in encoding that holds no
    // separator. A new name is created for them; what stands at an existing one is replaced
    // as when says (a link at the name too, never what it points to) only once they have
    // been written whole beside it, and left alone when it holds them already or when the
    // user may not write it.
    virtual PutResult Put(const std::string& name, NameEncoding encoding, const std::uint8_t* bytes,
                          std::size_t count, WhenExisting when) = 0;

  protected:
    FileIdentity protectedFile;
};
