// The images' text, kept by image and written out from the first image not yet done on.
#include "ordered_output.h"

OrderedOutput::OrderedOutput(std::size_t images, console::Stream stream)
    : reportStream(stream), kept(images) {}

void OrderedOutput::WriteOut(Kept& text) {
    if (!text.catalogue.empty()) console::WriteText(console::Stream::kOutput, text.catalogue);
    if (!text.report.empty()) console::WriteText(reportStream, text.report);
    text.catalogue.clear();
    text.report.clear();
    // Memory kept for a text written out is given back: a run may read hundreds of images.
    text.catalogue.shrink_to_fit();
    text.report.shrink_to_fit();
}

void OrderedOutput::Add(std::size_t image, std::string& report, std::string& catalogue) {
    const std::lock_guard<std::mutex> held(lock);
    Kept& text = kept[image];
    text.report += report;
    text.catalogue += catalogue;
    report.clear();
    catalogue.clear();
    if (image == head) WriteOut(text);
}

void OrderedOutput::Finish(std::size_t image) {
    {
        const std::lock_guard<std::mutex> held(lock);
        kept[image].done = true;
        while (head < kept.size() && kept[head].done) {
            ++head;
            if (head < kept.size()) WriteOut(kept[head]);
        }
    }
    headMoved.notify_all();
}

void OrderedOutput::WaitToBegin(std::size_t image, std::size_t ahead) {
    std::unique_lock<std::mutex> held(lock);
    headMoved.wait(held, [&] { return image < head + ahead; });
}
