// The one rule for a name that is taken, in the order that keeps most and reads least.
#include "tevigrab/output/taken_name.h"

namespace tevigrab::output {

std::optional<PutResult> DecideTakenName(TakenNameFacts& facts, WhenExisting when) {
    if (when == WhenExisting::kKeepAll) {
        // Only a file of other bytes is one that -k keeps from being replaced.
        const bool same = facts.What() == TakenBy::kFile && facts.HoldsTheBytes();
        return PutResult::WithOutcome(same ? PutOutcome::kUnchanged : PutOutcome::kKept);
    }
    switch (facts.What()) {
        case TakenBy::kFolder:
            return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kFolderInTheWay);
        case TakenBy::kOther:
            return std::nullopt;
        case TakenBy::kFile:
            break;
    }
    if (facts.IsTheImage()) {
        return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kIsTheImage);
    }
    // Written over, it would be read later, or its files written in vain, as this run's
    // bytes and not the image's.
    if (facts.IsAnImageOfTheRun()) {
        return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kIsAnImageOfTheRun);
    }
    // A file that holds the bytes needs no writing, so it need not be one the user may write,
    // and whatever name reaches it holds them.
    if (facts.HoldsTheBytes()) return PutResult::WithOutcome(PutOutcome::kUnchanged);
    // A copy that lacks bytes no sector gave never replaces a file of other bytes.
    if (when == WhenExisting::kKeepFiles) return PutResult::WithOutcome(PutOutcome::kKept);
    std::string longName = facts.LongNameIfShort();
    if (!longName.empty()) {
        PutResult refused = PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kShortName);
        refused.longName = std::move(longName);
        return refused;
    }
    // One the user may not write was protected on purpose.
    if (!facts.MayWrite())
        return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kReadOnly);
    // Without its protection the replacement would shut out the users it names, or let in
    // others: the file is better left as it is.
    if (!facts.ProtectionKnown()) {
        return PutResult::Refused(PutOutcome::kCannotCreate, PutReason::kAclUnreadable);
    }
    return std::nullopt;
}

}  // namespace tevigrab::output
