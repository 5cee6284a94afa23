// Text made for the standard streams, and the status line, the same on every system.
#include "tevigrab/console.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "tevidos/file_name.h"

namespace tevigrab {

namespace console {
namespace {

// The status line is drawn by one thread and text is written by others: one at a time. A
// writer that finds the turn taken for long (a signal handler that interrupted the thread
// holding it) writes without it.
std::atomic<bool> statusInUse{false};  // a status line may be drawn in this run
std::atomic<bool> statusEnded{false};
std::atomic<bool> turnTaken{false};
constexpr int kMostWaits = 100000;

bool TakeTurn() {
    for (int waited = 0; turnTaken.exchange(true); ++waited) {
        if (waited >= kMostWaits) return false;
        std::this_thread::yield();
    }
    return true;
}

// The width of the status line on the terminal; 0 when none is shown. Only with the turn.
std::size_t statusWidth = 0;

// Takes the status line away: write calls alone, as WriteText may be called in a signal
// handler. Only with the turn.
void EraseStatus() {
    if (statusWidth == 0) return;
    constexpr std::string_view kSpaces = "                                ";
    WriteStreamText(Stream::kError, "\r");
    for (std::size_t left = statusWidth; left > 0; left -= std::min(left, kSpaces.size())) {
        WriteStreamText(Stream::kError, kSpaces.substr(0, std::min(left, kSpaces.size())));
    }
    WriteStreamText(Stream::kError, "\r");
    statusWidth = 0;
}

}  // namespace

void AppendText(std::string& made, std::string_view text) {
    made += tevidos::ControlFreeText(std::string(text));
}

bool WriteText(Stream stream, std::string_view text) {
    if (!statusInUse.load()) return WriteStreamText(stream, text);
    const bool taken = TakeTurn();
    EraseStatus();
    const bool wrote = WriteStreamText(stream, text);
    if (taken) turnTaken.store(false);
    return wrote;
}

bool StatusShown() {
    if (!IsTerminal(Stream::kError)) return false;
    statusInUse.store(true);
    return true;
}

void ShowStatus(std::string_view line) {
    if (statusEnded.load()) return;
    const bool taken = TakeTurn();
    // One column is left free: a line as wide as the terminal would move the cursor on.
    const std::size_t columns = TerminalColumns(Stream::kError);
    std::string shown = tevidos::ControlFreeText(std::string(line));
    const std::size_t most = columns > 1 ? columns - 1 : 79;
    std::size_t width = 0;
    std::size_t cut = 0;
    // Counted in characters; a wide character takes two columns, so a few are kept spare.
    while (cut < shown.size() && width + 2 <= most) {
        const auto lead = static_cast<unsigned char>(shown[cut]);
        cut += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        width += lead < 0xE0 ? 1 : 2;
    }
    shown.resize(std::min(cut, shown.size()));
    EraseStatus();
    if (!statusEnded.load() && WriteStreamText(Stream::kError, "\r" + shown)) statusWidth = width;
    if (taken) turnTaken.store(false);
}

void EndStatus() {
    statusEnded.store(true);
    if (!statusInUse.load()) return;
    const bool taken = TakeTurn();
    EraseStatus();
    if (taken) turnTaken.store(false);
}

}  // namespace console

}  // namespace tevigrab
