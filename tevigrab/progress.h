// How far a long run has come, as cargo and pv show it: on standard error when it is a
// terminal, after half a second, one line redrawn at most ten times a second with the
// images done of those found, the bytes read and the image being read; taken away before
// any other text reaches the terminal, and at the end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "records/records.h"

namespace tevigrab {

class Progress {
  public:
    // Shows the line when shown and standard error is a terminal; else counts only.
    explicit Progress(bool shown);
    // Takes the line away.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // count more images were found (an archive may hold more later).
    void Found(std::size_t count);
    // The reading of the image named name begins.
    void Reading(const std::string& name);
    // count more bytes were read.
    void Read(std::uint64_t bytes);
    // One image more is done.
    void Done();

    // The line as it stands: "12/317 images done, 15.2 MiB read: coll/Xanadu/Disk 1.d88".
    std::string Line() const;

  private:
    // Draws the line whenever it has changed, from half a second on, until the run ends.
    void Draw();

    mutable std::mutex lock;
    std::condition_variable ended;
    bool ending = false;
    bool changed = false;
    std::size_t found = 0;
    std::size_t done = 0;
    std::uint64_t bytes = 0;
    std::string current;
    std::thread drawing;
};

// Tells progress of the images a walk opens: each one's name as it begins, its bytes once
// it is opened.
class ProgressOutlet final : public records::Outlet {
  public:
    explicit ProgressOutlet(Progress& told) : progress(told) {}

    void ImageStarts(const std::string& path) override { progress.Reading(path); }
    void ImageOpened(const records::Image& image) override {
        progress.Read(static_cast<std::uint64_t>(image.size));
    }

  private:
    Progress& progress;
};

}  // namespace tevigrab
