// The images' text, kept by image and written out from the first image not yet done on.
#include "tevigrab/ordered_output.h"

#include <chrono>

namespace tevigrab {

namespace {

// Text is written out in pieces of about this size: a write for every few hundred lines.
constexpr std::size_t kChunk = 64 * 1024;

// The longest WriteAllKept waits for the text.
constexpr std::chrono::milliseconds kMostWait{200};

}  // namespace

OrderedOutput::OrderedOutput(std::size_t images, console::Stream stream)
    : reportStream(stream), kept(images) {}

void OrderedOutput::WriteOut(Kept& text) {
    if (!text.catalogue.empty()) console::WriteText(console::Stream::kOutput, text.catalogue);
    if (!text.report.empty()) console::WriteText(reportStream, text.report);
    if (!text.notes.empty()) console::WriteText(console::Stream::kError, text.notes);
    text.catalogue.clear();
    text.report.clear();
    text.notes.clear();
}

void OrderedOutput::Add(std::size_t image, std::string& report, std::string& catalogue,
                        std::string& notes) {
    const std::lock_guard<std::timed_mutex> held(lock);
    Kept& text = kept[image];
    text.report += report;
    text.catalogue += catalogue;
    text.notes += notes;
    report.clear();
    catalogue.clear();
    notes.clear();
    if (image == head && text.report.size() + text.catalogue.size() >= kChunk) WriteOut(text);
}

void OrderedOutput::Finish(std::size_t image) {
    {
        const std::lock_guard<std::timed_mutex> held(lock);
        kept[image].done = true;
        while (head < kept.size() && kept[head].done) {
            WriteOut(kept[head]);
            // Memory kept for a text written out is given back: a run may read hundreds of
            // images. Neither clear nor an empty string assigned would give it back.
            std::string().swap(kept[head].report);
            std::string().swap(kept[head].catalogue);
            std::string().swap(kept[head].notes);
            ++head;
        }
    }
    headMoved.notify_all();
}

void OrderedOutput::WaitToBegin(std::size_t image, std::size_t ahead) {
    std::unique_lock<std::timed_mutex> held(lock);
    headMoved.wait(held, [&] { return image < head + ahead; });
}

void OrderedOutput::WriteKeptAfterCrash() {
    if (!lock.try_lock()) return;
    for (std::size_t image = head; image < kept.size(); ++image) {
        console::WriteText(console::Stream::kOutput, kept[image].catalogue);
        console::WriteText(reportStream, kept[image].report);
        console::WriteText(console::Stream::kError, kept[image].notes);
    }
}

void OrderedOutput::WriteAllKept() {
    std::unique_lock<std::timed_mutex> held(lock, std::defer_lock);
    if (!held.try_lock_for(kMostWait)) return;
    for (std::size_t image = head; image < kept.size(); ++image) WriteOut(kept[image]);
    // Held until the program ends: no job's text may follow what was said of the end.
    held.release();
}

}  // namespace tevigrab
