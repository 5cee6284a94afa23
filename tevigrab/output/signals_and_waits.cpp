// What the end of a run does alike on every system: it is installed once, and tells the
// command through the hooks it was given.
#include "tevigrab/output/signals_and_waits.h"

#include "tevigrab/output/signals_and_waits_writers.h"

namespace tevigrab::output {

namespace signals_and_waits {
namespace {

Hooks hooks;

}  // namespace

void Install(Hooks given) {
    static bool installed = false;
    if (installed) return;
    installed = true;
    hooks = std::move(given);
    InstallForThisSystem();
}

void NoteWaiting(const std::string& folder) {
    if (hooks.waiting) hooks.waiting(folder);
}

void NoteCannotTakeTurns(const std::string& folder, const std::string& why) {
    if (hooks.cannotTakeTurns) hooks.cannotTakeTurns(folder, why);
}

void NoteInterrupted(const std::vector<NotWritten>& notWritten) {
    if (hooks.interrupted) hooks.interrupted(notWritten);
}

void NoteCrashed() {
    if (hooks.crashed) hooks.crashed();
}

}  // namespace signals_and_waits

}  // namespace tevigrab::output
