// The images of a run, one after another: found, walked into the report, the catalogue and
// their destination, and summed up.
#include "run.h"

#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "destinations.h"
#include "image_search.h"
#include "image_walk.h"
#include "tevidos.h"
#include "work_buffer.h"

namespace {

// The images the operands name: with -x, those found in the folders given too.
std::vector<Found> ImagesOf(const Options& options) {
    std::vector<Found> images;
    for (const std::string& operand : options.images) {
        if (!options.each || operand == "-" || !IsFolder(operand)) {
            images.push_back({operand, {}, {}});
            continue;
        }
        std::vector<Found> found = FindImages(operand);
        if (found.empty()) images.push_back({operand, {}, {}, true});
        images.insert(images.end(), found.begin(), found.end());
    }
    return images;
}

records::WalkOptions WalkOptionsOf(const Options& options) {
    records::WalkOptions walk;
    walk.disk = options.disk;
    walk.everyDisk = options.each;
    walk.listDisks = options.listDisks;
    walk.encoding = options.nameEncoding;
    walk.extension = options.extension;
    walk.patterns = options.patterns;
    walk.imageChecksums = options.catalogue;
    return walk;
}

// Where the options send one image's files.
std::unique_ptr<records::Destination> DestinationOf(const Options& options,
                                                    const report::Style& style,
                                                    FolderClaims& claims, const Found& image) {
    if (options.listOnly || options.test) return std::make_unique<ListOnly>(style.stream);
    if (options.toStandardOutput) return std::make_unique<StandardOutput>();
    return std::make_unique<Folders>(options, claims, image.tree);
}

// The line that sums a run up.
std::string Summary(const Options& options, const report::Counts& counts) {
    using report::Counted;
    std::string line = Counted(counts.images, "image", "images") + ", " +
                       Counted(counts.volumes, "volume", "volumes") + ", ";
    if (options.test) {
        line += Counted(counts.listed, "file checked", "files checked");
    } else if (options.listOnly) {
        line += Counted(counts.listed, "file listed", "files listed");
    } else {
        line += Counted(counts.written, "file written", "files written") + ", " +
                std::to_string(counts.unchanged) + " unchanged, " + std::to_string(counts.kept) +
                " kept";
    }
    return line + ", " + std::to_string(counts.withWarnings) + " with warnings, " +
           Counted(counts.errors, "error", "errors");
}

}  // namespace

RunResult RunImages(const Options& options, const report::Style& style) {
    const WorkBuffer data = AllocateZeroed(tevidos::kDataBufferSize);
    const WorkBuffer system = data ? AllocateZeroed(tevidos::kSystemAreaSize) : WorkBuffer();
    if (!system) {
        report::WriteError(style, "Can't allocate memory");
        return {kExitStopped, false};
    }
    const records::WalkOptions walkOptions = WalkOptionsOf(options);
    FolderClaims claims;
    report::Counts counts;
    ExitStatus status = kExitSuccess;
    for (const Found& image : ImagesOf(options)) {
        std::string reportText;
        std::string catalogueText;
        // What an image's walk has made reaches its stream before each file is written, so
        // that an interrupt leaves the listing of the files done.
        const auto writeOut = [&] {
            if (!catalogueText.empty()) console::WriteText(console::Stream::kOutput, catalogueText);
            if (!reportText.empty()) console::WriteText(style.stream, reportText);
            catalogueText.clear();
            reportText.clear();
        };
        report::ReportOutlet report(style, reportText, writeOut);
        if (!image.error.empty()) {
            report.FolderUnread(image.path, image.error);
            status = std::max(status, kExitStopped);
        } else if (image.holdsNoImage) {
            report.FolderWithoutImages(image.path);
            status = std::max(status, kExitIncomplete);
        }
        catalogue::CatalogueOutlet catalogue(catalogueText);
        std::vector<records::Outlet*> outlets = {&report};
        if (options.catalogue) outlets.push_back(&catalogue);
        records::Outlets all(outlets);
        const std::unique_ptr<records::Destination> destination =
            DestinationOf(options, style, claims, image);
        records::ImageWalk walk(walkOptions, {system.get(), data.get()}, all, *destination);
        if (image.error.empty() && !image.holdsNoImage) {
            status = std::max(status, walk.Walk(image.path));
        }
        writeOut();
        counts += report.Told();
    }
    if (options.test && counts.warnings > 0) status = std::max(status, kExitIncomplete);
    if ((options.each || options.test) && !options.listDisks) {
        report::WriteLine(style, "");
        report::WriteLine(style, Summary(options, counts), true);
    }
    return {status, counts.namesWithHighBytes};
}
