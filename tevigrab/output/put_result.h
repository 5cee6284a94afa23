// What became of one file put into an output folder, and what the run asked for a name that
// holds something already.
#pragma once

#include <string>

#include "common/system_error.h"

namespace tevigrab::output {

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
    kSystem,             // the system refused: PutResult::error says why
    kIsTheImage,         // the name reaches the image being read
    kIsAnImageOfTheRun,  // the name reaches another image the run reads
    kReadOnly,           // the file at the name is one the user may not write
    kFolderInTheWay,     // a folder stands at the name
    kChangedMeanwhile,   // another program changed the name, or the new copy, meanwhile
    kAclUnreadable,      // the file's ACL could not be read, so the copy could not keep it
    kShortName,        // the name is only the short (8.3) name of another file, PutResult::longName
    kReadBackDiffers,  // the new file read back did not hold what was meant
};

// What to do when the name holds something already.
enum class WhenExisting {
    kReplace,    // replace it, unless it holds the bytes already
    kKeepFiles,  // keep a file of other bytes: the new copy is incomplete; replace the rest
    kKeepAll,    // keep whatever stands at the name (unchanged when it holds the bytes)
};

// A file the run made and could not remove again.
enum class LeftFile {
    kNone,
    kTemporary,   // a temporary file beside the name: new bytes, or the old ones
    kUnfinished,  // a new file under the name itself (as Put was given it), not written whole
    kAnothers,    // another program's file under a temporary name, where a race put it: not
                  // the run's to remove
};

// What came of putting one file into the folder.
struct PutResult {
    PutOutcome outcome = PutOutcome::kWritten;
    PutReason reason = PutReason::kSystem;  // when it could not be created or written
    common::SystemError error;              // with PutReason::kSystem
    std::string longName;                   // with PutReason::kShortName: the file's own name
    // A file left in the folder because it could not be removed, its name, and why.
    LeftFile left = LeftFile::kNone;
    std::string leftName;
    common::SystemError leftError;

    static PutResult Written() { return {}; }
    static PutResult Failed(PutOutcome outcome, common::SystemError error) {
        PutResult result;
        result.outcome = outcome;
        result.error = error;
        return result;
    }
    static PutResult Refused(PutOutcome outcome, PutReason reason) {
        PutResult result;
        result.outcome = outcome;
        result.reason = reason;
        return result;
    }
    static PutResult WithOutcome(PutOutcome outcome) {
        PutResult result;
        result.outcome = outcome;
        return result;
    }

    // Notes that the file the run made at name stays, since it could not be removed for error.
    void Leave(LeftFile kind, std::string name, common::SystemError why) {
        left = kind;
        leftName = std::move(name);
        leftError = why;
    }
};

}  // namespace tevigrab::output
