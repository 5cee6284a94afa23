// What the images of a run make for the standard streams, written out in the order the
// images were given: an image's text goes out once every image before it is done, so that
// images read at once report byte for byte as images read one after another. The text is
// written in chunks, and what is kept goes out when a signal ends the run.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "tevigrab/console.h"

namespace tevigrab {

class OrderedOutput {
  public:
    // For images images, whose report goes to reportStream and catalogue to standard output.
    OrderedOutput(std::size_t images, console::Stream reportStream);

    // Takes what image has made since it last handed text over, leaving each empty: written
    // out when a chunk of it is there and every image before it is done; notes go to
    // standard error after the report.
    void Add(std::size_t image, std::string& report, std::string& catalogue, std::string& notes);

    // Nothing more comes from image.
    void Finish(std::size_t image);

    // Waits until image is fewer than ahead images after the first image not yet done, so
    // that the text kept for later images stays small.
    void WaitToBegin(std::size_t image, std::size_t ahead);

    // Writes out everything kept, the first image not done first, as a signal ends the run;
    // nothing more goes out afterwards. Waits a moment at most for a job that holds the
    // text: one stuck writing to a pipe no one reads would never let go.
    void WriteAllKept();

    // The same as the program's own crash ends the run: in a signal handler, so only when
    // no job holds the text, and with write calls alone.
    void WriteKeptAfterCrash();

  private:
    struct Kept {
        std::string report;
        std::string catalogue;
        std::string notes;
        bool done = false;
    };

    // Writes out what is kept for an image. Only with the lock held.
    void WriteOut(Kept& kept);

    console::Stream reportStream;
    std::timed_mutex lock;
    std::condition_variable_any headMoved;
    std::vector<Kept> kept;  // by image
    std::size_t head = 0;    // the first image not done; its text goes out as it grows
};

}  // namespace tevigrab
