// The TEVIGRAB command: lists the files of the TEVI-DOS volumes on the disks of D88 images
// and writes them into the current directory, the one the user named, or a folder of each
// image's own; or onto standard output, or into a catalogue.
#include "tevigrab/tevigrab.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "generated/version.h"
#include "records/exit_status.h"
#include "tevidos/shift_jis.h"
#include "tevigrab/console.h"
#include "tevigrab/image_change.h"
#include "tevigrab/messages.h"
#include "tevigrab/options.h"
#include "tevigrab/report.h"
#include "tevigrab/run.h"

namespace tevigrab {

namespace {

// Writes the program's own lines onto standard output, whatever carries the report: the
// help and the version are what was asked for.
void WriteOut(std::string_view lines) {
    console::WriteText(console::Stream::kOutput, std::string(lines) + '\n');
}

void PrintHelp() {
    WriteOut(messages::UsageText());
    WriteOut(messages::HelpBefore());
    console::WriteText(console::Stream::kOutput, OptionsHelp());
    WriteOut(messages::HelpAfter());
}

// Says once, at the end, how Japanese names left as bytes can be read: where names are
// bytes, since Windows reads them in its own code page, and in a window Explorer opened,
// since a shortcut with -j is how images dropped there are decoded.
void HintAtShiftJis() { report::WriteNote(messages::ShiftJisHint()); }

// Where the report goes and what it shows, for the options.
report::Style StyleOf(const Options& options) {
    report::Style style;
    // Standard output takes the files' bytes or the catalogue, and nothing else.
    if (options.toStandardOutput || options.catalogue) style.stream = console::Stream::kError;
    style.listing = !options.catalogue && !options.quiet && !options.test;
    style.eachImage = options.each;
    style.diskAsked = options.disk.has_value();
    style.test = options.test;
    style.disks = options.listDisks;
    // With -x a folder given may hold any number of images.
    style.severalImages = options.each || options.images.size() > 1;
    return style;
}

// The run the options ask for; returns its status. The -j hint is given where names are
// bytes, or when hintInWindow says that the window is one Explorer opened.
records::ExitStatus Run(const Options& options, const report::Style& style,
                        bool hintInWindow = false) {
    if (options.help) {
        PrintHelp();
        return records::kExitSuccess;
    }
    if (options.version) {
        WriteOut(messages::VersionText(release::kVersion));
        return records::kExitSuccess;
    }
    if (options.nameEncoding == tevidos::NameEncoding::kShiftJis &&
        !tevidos::shift_jis::IsAvailable()) {
        report::WriteError(style, messages::NoShiftJisText());
        return records::kExitStopped;
    }
    if (options.change != ImageChange::kNone) return ChangeImage(options, style);
    const RunResult result = RunImages(options, style);
    if (result.namesWithHighBytes && (console::NamesAreBytes() || hintInWindow)) {
        HintAtShiftJis();
    }
    return result.status;
}

// Reports where standard output could not take everything; returns the status.
records::ExitStatus Finish(records::ExitStatus status, const char* what) {
    const console::StreamResult output = console::ResultOf(console::Stream::kOutput);
    if (!output.failed) return status;
    // Like other tools, a run whose reader has gone away ends quietly.
    if (!output.readerGone) {
        report::WriteStreamError(messages::NotWrittenText(
            what, output.error ? common::DescribeSystemError(output.error) : ""));
    }
    return std::max(status, records::kExitIncomplete);
}

// Says what is wrong with the command line, after the banner, and how it is written;
// returns the status. Without arguments (error empty), the usage line is the whole answer.
records::ExitStatus WrongCommandLine(const std::string& error) {
    const report::Style style;
    report::WriteLine(style, messages::BannerText());
    if (!error.empty()) report::WriteError(style, error);
    report::WriteLine(style, messages::UsageText());
    if (!error.empty()) report::WriteLine(style, messages::TryHelpText());
    return Finish(records::kExitStopped, "the listing");
}

// What standard output carries for the options.
const char* WhatStandardOutputCarries(const Options& options) {
    if (options.catalogue) return "the catalogue";
    return options.toStandardOutput ? "the files" : "the listing";
}

}  // namespace

int Tevigrab(const std::vector<std::string>& arguments) {
    const ParsedOptions parsed = ParseOptions(arguments);
    if (!parsed.options) return WrongCommandLine(parsed.error);
    // The help and the version are what the user asked to see, on standard output with the
    // banner, whatever else was asked.
    const bool onlyShows = parsed.options->help || parsed.options->version;
    const report::Style style = onlyShows ? report::Style{} : StyleOf(*parsed.options);
    // The banner goes first, but beside a catalogue, which is all standard output carries.
    report::WriteLine(style, messages::BannerText(), onlyShows || !parsed.options->catalogue);
    return Finish(Run(*parsed.options, style),
                  onlyShows ? "the listing" : WhatStandardOutputCarries(*parsed.options));
}

int TevigrabForDroppedImages(const std::vector<std::string>& arguments) {
    // A shortcut to TEVIGRAB.exe may give options (such as -j) before the images dropped on
    // it; Explorer's paths never begin with '-'.
    std::vector<std::string> words = {"-x"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const ParsedOptions parsed = ParseOptions(words);
    // Such a shortcut opened without images shows what a double click shows.
    if (parsed.imageMissing) return TevigrabDoubleClicked();
    if (!parsed.options) return WrongCommandLine(parsed.error);
    Options options = *parsed.options;
    // Each image's folder is made beside it, unless the shortcut names one with -C.
    options.besideImage = options.directory.empty();
    const report::Style style = StyleOf(options);
    report::WriteLine(style, messages::BannerText());
    // Names of the code page may be Japanese ones that a shortcut with -j would decode.
    return Finish(Run(options, style, true), "the listing");
}

int TevigrabDoubleClicked() {
    WriteOut(messages::BannerText());
    PrintHelp();
    WriteOut("");
    WriteOut(messages::DroppedImagesText());
    return Finish(records::kExitSuccess, "the listing");
}

}  // namespace tevigrab
