// The images of a run: found, shared out among the jobs, each walked into the report, the
// catalogue and its destination, their text written in the order given, and summed up.
#include "run.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "catalogue.h"
#include "destinations.h"
#include "image_file.h"
#include "image_search.h"
#include "image_walk.h"
#include "memory_budget.h"
#include "ordered_output.h"
#include "tevidos.h"
#include "unfinished_file.h"
#include "work_buffer.h"

namespace {

// The images the operands name: with -x, those found in the folders given too.
std::vector<Found> ImagesOf(const Options& options) {
    std::vector<Found> images;
    for (const std::string& operand : options.images) {
        if (!options.each || operand == "-" || !IsFolder(operand)) {
            Found image;
            image.path = operand;
            if (operand != "-") image.identity = IdentityOfFile(operand);
            images.push_back(std::move(image));
            continue;
        }
        std::vector<Found> found = FindImages(operand);
        if (found.empty()) {
            Found folder;
            folder.path = operand;
            folder.holdsNoImage = true;
            images.push_back(std::move(folder));
        }
        images.insert(images.end(), found.begin(), found.end());
    }
    return images;
}

records::WalkOptions WalkOptionsOf(const Options& options) {
    records::WalkOptions walk;
    walk.disk = options.disk;
    walk.everyDisk = options.each;
    walk.listDisks = options.listDisks;
    walk.listedDirectories = options.catalogue;
    walk.encoding = options.nameEncoding;
    walk.extension = options.extension;
    walk.patterns = options.patterns;
    walk.checksums = options.catalogue;
    return walk;
}

// Where the options send the files of image number.
std::unique_ptr<records::Destination> DestinationOf(const Options& options,
                                                    const report::Style& style,
                                                    FolderClaims& claims, std::size_t number,
                                                    const Found& image) {
    if (options.listOnly || options.test) return std::make_unique<ListOnly>(style.stream);
    if (options.toStandardOutput) return std::make_unique<StandardOutput>();
    return std::make_unique<Folders>(options, claims, number, image.tree);
}

// Every image of the run, by which file it is, so that none is written over.
FileIdentities IdentitiesOf(const std::vector<Found>& images) {
    FileIdentities identities;
    for (const Found& image : images) identities.Add(image.identity);
    return identities;
}

// How many images are read at once: as asked, or one for each core; one when the files go
// onto standard output, where they must come in order.
std::size_t JobsFor(const Options& options, std::size_t images) {
    std::size_t jobs = options.jobs ? *options.jobs : std::thread::hardware_concurrency();
    if (options.toStandardOutput || !options.each) jobs = 1;
    return std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(images, 1));
}

// The memory one job reads each volume's areas into.
struct JobBuffers {
    WorkBuffer data = AllocateZeroed(tevidos::kDataBufferSize);
    WorkBuffer system = data ? AllocateZeroed(tevidos::kSystemAreaSize) : WorkBuffer();

    explicit operator bool() const { return system != nullptr; }
};

// The memory the jobs of a run may hold images in at once (from pipes, unpacked), whatever
// their number: three images of the most that one may take, and the first image not yet
// done may take a fourth (512 MiB in all).
constexpr std::size_t kImageMemory = 3 * (ImageFile::kMaxStreamedImage + 1);

// What one image gave.
struct ImageResult {
    ExitStatus status = kExitSuccess;
    report::Counts counts;
};

// A run over images, by as many jobs as it is given: each takes the next image not yet
// taken, and every image's text goes out in the images' order.
class ImagesRun {
  public:
    ImagesRun(const Options& asked, const report::Style& shown, std::vector<Found> found,
              OrderedOutput& text)
        : options(asked),
          style(shown),
          walkOptions(WalkOptionsOf(asked)),
          images(std::move(found)),
          results(images.size()),
          output(text),
          claims(IdentitiesOf(images)),
          memory(kImageMemory) {}

    // Reads images with a job for each of buffers until none is left; fewer jobs when the
    // system cannot start as many threads (no memory for their stacks, a limit on threads).
    void Run(std::vector<JobBuffers>& buffers) {
        std::vector<std::thread> others;
        others.reserve(buffers.size());
        for (std::size_t job = 1; job < buffers.size(); ++job) {
            try {
                others.emplace_back([this, &buffers, job] { Work(buffers[job], buffers.size()); });
            } catch (const std::system_error&) {
                break;
            }
        }
        Work(buffers.front(), buffers.size());
        for (std::thread& other : others) other.join();
    }

    const std::vector<ImageResult>& Results() const { return results; }

  private:
    void Work(JobBuffers& buffers, std::size_t jobs) {
        for (std::size_t image = next++; image < images.size(); image = next++) {
            // A few images ahead of the first not yet done at most, for their text waits
            // in memory.
            output.WaitToBegin(image, 4 * jobs);
            results[image] = Read(image, buffers);
            output.Finish(image);
            memory.Finished(image);
        }
    }

    ImageResult Read(std::size_t number, JobBuffers& buffers) {
        const Found& image = images[number];
        std::string reportText;
        std::string catalogueText;
        std::string notes;
        // What the image has made goes out before each file is written, so that an
        // interrupt leaves the listing of the files done.
        const auto handOver = [&] { output.Add(number, reportText, catalogueText, notes); };
        report::ReportOutlet report(style, reportText, notes, handOver);
        catalogue::CatalogueOutlet catalogue(catalogueText);
        std::vector<records::Outlet*> outlets = {&report};
        if (options.catalogue) outlets.push_back(&catalogue);
        records::Outlets all(outlets);
        const std::unique_ptr<records::Destination> destination =
            DestinationOf(options, style, claims, number, image);
        ImageResult result;
        if (image.brokenLink) {
            report.BrokenLink(image.path, image.error);
            destination->ImagePrepared();
            result.status = kExitIncomplete;
        } else if (!image.error.empty()) {
            report.FolderUnread(image.path, image.error);
            destination->ImagePrepared();
            result.status = kExitStopped;
        } else if (image.holdsNoImage) {
            report.FolderWithoutImages(image.path);
            destination->ImagePrepared();
            result.status = kExitIncomplete;
        } else {
            records::ImageWalk walk(walkOptions, {buffers.system.get(), buffers.data.get()}, all,
                                    *destination, {&memory, number});
            result.status = walk.Walk(image.path, image.place);
        }
        handOver();
        result.counts = report.Told();
        return result;
    }

    const Options& options;
    const report::Style& style;
    const records::WalkOptions walkOptions;
    const std::vector<Found> images;
    std::vector<ImageResult> results;  // by image, each written by the job that read it
    OrderedOutput& output;
    FolderClaims claims;
    MemoryBudget memory;  // for the images held in memory
    std::atomic<std::size_t> next{0};
};

// The line that sums a run up.
std::string Summary(const Options& options, const report::Counts& counts) {
    using report::Counted;
    std::string line = Counted(counts.images, "image", "images") + ", ";
    if (options.listDisks) {
        return line + Counted(counts.disks, "disk", "disks") + ", " +
               Counted(counts.volumes, "volume", "volumes") + ", " +
               Counted(counts.errors, "error", "errors");
    }
    line += Counted(counts.volumes, "volume", "volumes") + ", ";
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
    std::vector<Found> images = ImagesOf(options);
    std::vector<JobBuffers> buffers;
    const std::size_t jobs = JobsFor(options, images.size());
    for (std::size_t job = 0; job < jobs; ++job) {
        JobBuffers made;
        // Fewer jobs will do when there is no memory for more; none will not.
        if (!made) break;
        buffers.push_back(std::move(made));
    }
    if (buffers.empty()) {
        report::WriteError(style, "Can't allocate memory");
        return {kExitStopped, false};
    }
    // What the images make goes out in order; a signal that ends the run lets what is kept
    // go out first. The hooks outlive the run.
    const auto output = std::make_shared<OrderedOutput>(images.size(), style.stream);
    unfinished_file::Hooks hooks;
    hooks.interrupted = [output, encoding = options.nameEncoding](
                            const std::vector<unfinished_file::NotWritten>& notWritten) {
        output->WriteAllKept();
        report::WriteInterrupted(notWritten, encoding);
    };
    hooks.crashed = [output] { output->WriteKeptAfterCrash(); };
    hooks.waiting = report::WriteWaiting;
    unfinished_file::Install(std::move(hooks));
    ImagesRun run(options, style, std::move(images), *output);
    run.Run(buffers);

    report::Counts counts;
    ExitStatus status = kExitSuccess;
    for (const ImageResult& result : run.Results()) {
        counts += result.counts;
        status = std::max(status, result.status);
    }
    if (options.test && counts.warnings > 0) status = std::max(status, kExitIncomplete);
    if (options.each || (options.test && !options.listDisks)) {
        report::WriteLine(style, "");
        report::WriteLine(style, Summary(options, counts), true);
    }
    return {status, counts.namesWithHighBytes};
}
