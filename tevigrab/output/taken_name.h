// What to do with a name that something stands at already: one rule for every system, fed
// with the facts each system's output folder gathers.
#pragma once

#include <optional>
#include <string>

#include "tevigrab/output/put_result.h"

namespace tevigrab::output {

// What stands at the name.
enum class TakenBy {
    kFolder,
    kFile,   // a regular file
    kOther,  // a link, a pipe, a device or another special entry: replaced, never opened
};

// What the output folder can tell of what stands at a name. Some facts cost a read of the
// file or a call to the system: each is asked for only when the decision needs it, and at
// most once.
class TakenNameFacts {
  public:
    virtual ~TakenNameFacts() = default;

    virtual TakenBy What() = 0;
    // True when it is the image being read, whatever name reaches it.
    virtual bool IsTheImage() = 0;
    // True when it is another image of the run, read before or after, whatever name
    // reaches it.
    virtual bool IsAnImageOfTheRun() = 0;
    // True when it is a file of exactly the bytes to be put there.
    virtual bool HoldsTheBytes() = 0;
    // The file's own name when the name asked for is only its short (8.3) name; else empty.
    virtual std::string LongNameIfShort() = 0;
    // True when the user may write the file.
    virtual bool MayWrite() = 0;
    // True when the file's protection could be read, so that a replacement can keep it.
    virtual bool ProtectionKnown() = 0;
};

// What becomes of the name, when: nothing when what stands there is to be replaced by the
// new bytes; else the result of the put, the name left as it is.
std::optional<PutResult> DecideTakenName(TakenNameFacts& facts, WhenExisting when);

}  // namespace tevigrab::output
