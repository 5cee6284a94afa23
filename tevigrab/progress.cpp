// The progress line, drawn by a thread of its own so that it shows while a job waits.
#include "tevigrab/progress.h"

#include <cstdio>
#include <system_error>

#include "tevigrab/console.h"

namespace tevigrab {

namespace {

// How long a run goes before the line shows, and how often it may be drawn then.
constexpr std::chrono::milliseconds kFirstShown{500};
constexpr std::chrono::milliseconds kRedrawnEvery{100};

// Bytes as people read them: "512 bytes", "15.2 MiB".
std::string BytesText(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    for (; value >= 1024 && unit + 1 < sizeof units / sizeof *units; ++unit) value /= 1024;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace

Progress::Progress(bool shown) {
    if (!shown || !console::StatusShown()) return;
    try {
        drawing = std::thread([this] { Draw(); });
    } catch (const std::system_error&) {
        // No thread for it: the run goes on without the line.
    }
}

Progress::~Progress() {
    if (!drawing.joinable()) return;
    {
        const std::lock_guard<std::mutex> held(lock);
        ending = true;
    }
    ended.notify_all();
    drawing.join();
    console::EndStatus();
}

void Progress::Found(std::size_t count) {
    const std::lock_guard<std::mutex> held(lock);
    found += count;
    changed = true;
}

void Progress::Reading(const std::string& name) {
    const std::lock_guard<std::mutex> held(lock);
    current = name;
    changed = true;
}

void Progress::Read(std::uint64_t count) {
    const std::lock_guard<std::mutex> held(lock);
    bytes += count;
    changed = true;
}

void Progress::Done() {
    const std::lock_guard<std::mutex> held(lock);
    ++done;
    changed = true;
}

std::string Progress::Line() const {
    const std::lock_guard<std::mutex> held(lock);
    std::string line = std::to_string(done) + "/" + std::to_string(found) + " images done, " +
                       BytesText(bytes) + " read";
    if (!current.empty() && done < found) line += ": " + current;
    return line;
}

void Progress::Draw() {
    std::unique_lock<std::mutex> held(lock);
    if (ended.wait_for(held, kFirstShown, [this] { return ending; })) return;
    for (;;) {
        if (changed) {
            changed = false;
            held.unlock();
            console::ShowStatus(Line());
            held.lock();
        }
        if (ended.wait_for(held, kRedrawnEvery, [this] { return ending; })) return;
    }
}

}  // namespace tevigrab
