// The images of a run: found, shared out among the jobs, each walked into the report, the
// catalogue and its destination, their text written in the order given, and summed up.
#include "tevigrab/run.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "archives/archive_names.h"
#include "common/memory_budget.h"
#include "d88/image_file.h"
#include "records/catalogue.h"
#include "records/image_walk.h"
#include "records/messages.h"
#include "tevidos/tevidos.h"
#include "tevigrab/console.h"
#include "tevigrab/destinations.h"
#include "tevigrab/image_search.h"
#include "tevigrab/messages.h"
#include "tevigrab/ordered_output.h"
#include "tevigrab/output/signals_and_waits.h"
#include "tevigrab/progress.h"
#include "tevigrab/work_buffer.h"

namespace tevigrab {

namespace {

// The images a run reads, and what its operands were found to hold.
struct RunImagesFound {
    std::vector<Found> images;
    std::size_t archives = 0;  // archives opened, those inside others among them
    // Without -x: the first archive given that holds several images, or none, and how many.
    std::string archiveWithoutOne;
    std::size_t imagesInIt = 0;
};

// A folder, or an archive, that holds no image.
Found WithoutImages(const std::string& path) {
    Found folder;
    folder.path = path;
    folder.holdsNoImage = true;
    return folder;
}

// Puts the images of the archive that archive stands for (its path, its place in the tree
// and, found in a folder, where it lies) into found.
void AddArchive(const Options& options, const Found& archive, RunImagesFound& found) {
    const std::string& path = archive.path;
    const std::shared_ptr<archives::ArchiveImages> listed =
        archives::ArchiveImages::List(path, archive.place);
    found.archives += listed->ArchivesOpened();
    const std::size_t count = listed->ImageCount();
    // One that could not be read says why instead.
    const bool problems = listed->Items().size() > count;
    if (!options.each && (count > 1 || (count == 0 && !problems)) &&
        found.archiveWithoutOne.empty()) {
        found.archiveWithoutOne = path;
        found.imagesInIt = count;
    }
    if (listed->Items().empty()) found.images.push_back(WithoutImages(path));
    for (std::size_t item = 0; item < listed->Items().size(); ++item) {
        const archives::ArchiveItem& inside = listed->Items()[item];
        Found image;
        image.path = archives::ItemPath(inside);
        image.tree = archive.tree;
        image.tree.insert(image.tree.end(), inside.folders.begin(), inside.folders.end());
        image.inArchive = listed;
        image.item = item;
        image.archiveFile = path;
        // The archive, which is read again as its images are taken, is never written over.
        image.identity = archive.identity;
        found.images.push_back(std::move(image));
    }
}

// The images the operands name: those in the archives given, and with -x those found in
// the folders given too.
RunImagesFound ImagesOf(const Options& options) {
    RunImagesFound found;
    for (const std::string& operand : options.images) {
        const bool folder = operand != "-" && IsFolder(operand);
        if (!options.each || !folder) {
            Found image;
            image.path = operand;
            if (operand != "-" && !folder && archives::IsArchiveName(operand)) {
                AddArchive(options, image, found);
            } else {
                found.images.push_back(std::move(image));
            }
        } else {
            const std::vector<Found> inFolder = FindImages(operand);
            if (inFolder.empty()) found.images.push_back(WithoutImages(operand));
            for (const Found& image : inFolder) {
                // A link that reaches no file is named as one, whatever its name.
                if (image.archive && !image.brokenLink) {
                    AddArchive(options, image, found);
                } else {
                    found.images.push_back(image);
                }
            }
        }
    }
    return found;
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
    if (!image.inArchive) return std::make_unique<Folders>(options, claims, number, image.tree);
    const archives::ArchiveItem& item = image.inArchive->Items()[image.item];
    return std::make_unique<Folders>(options, claims, number, image.tree, item.fileName,
                                     image.archiveFile, item.folders);
}

// Reads the image, or tells the problem, that image stands for in its archive, its bytes
// held in memory from share.
records::ExitStatus ReadFromArchive(const Found& image, records::ImageWalk& walk,
                                    report::ReportOutlet& report, common::MemoryShare share) {
    archives::ArchiveItem item = image.inArchive->Take(image.item, share);
    if (!item.image) {
        // An archive could not be read on.
        report.ArchiveUnread(item.problem);
        return records::kExitStopped;
    }
    const records::ImageOrigin origin{item.archives, item.member};
    if (!item.problem.empty()) return walk.Unreadable(image.path, origin, item.problem);
    return walk.Walk(image.path, std::move(item.bytes), origin);
}

// Every image of the run, by which file it is, so that none is written over: known from
// the search where it told, else asked of the system only once a name is found taken.
common::FileIdentities IdentitiesOf(const std::vector<Found>& images) {
    common::FileIdentities identities;
    for (const Found& image : images) {
        const std::string& file = image.inArchive ? image.archiveFile : image.path;
        if (image.identity.known) {
            identities.Add(image.identity);
        } else if (image.error.empty() && !image.holdsNoImage && file != "-") {
            identities.AddWhenAsked([file] { return IdentityOfFile(file); });
        }
    }
    return identities;
}

// The jobs a run takes unless told: more do not make it faster, since every job's files wait
// for the file system's own lock on making inodes (ext4's), and under load 8 beat 15.
constexpr std::size_t kMostDefaultJobs = 8;

// How many images are read at once: as asked, or one for each core up to kMostDefaultJobs;
// one when the files go onto standard output, where they must come in order.
std::size_t JobsFor(const Options& options, std::size_t images) {
    std::size_t jobs =
        options.jobs ? *options.jobs
                     : std::min<std::size_t>(std::thread::hardware_concurrency(), kMostDefaultJobs);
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
constexpr std::size_t kImageMemory = 3 * (d88::ImageFile::kMaxStreamedImage + 1);

// The memory the jobs must still be able to take once another job has started (its
// thread's stack comes first): what their folders, names and text take, with room to spare.
constexpr std::size_t kRoomToWork = 64 * 1024 * 1024;

// The address space the C library takes for a thread of its own at the thread's first
// allocation: glibc's arena for it (64 MiB on 64-bit systems).
constexpr std::size_t kThreadArena = 64 * 1024 * 1024;

// True when the memory kRoomToWork takes is there, and an arena for each of the jobs
// starting (started, and not yet given their arena); it is given back at once, and on
// systems that lend memory freely, costs only the mapping.
bool RoomForAnotherJob(std::size_t starting) {
    const std::size_t room = kRoomToWork + starting * kThreadArena;
    return std::unique_ptr<char[]>(new (std::nothrow) char[room]) != nullptr;
}

// What one image gave.
struct ImageResult {
    records::ExitStatus status = records::kExitSuccess;
    report::Counts counts;
};

// A run over images, by as many jobs as it is given: each takes the next image not yet
// taken, and every image's text goes out in the images' order.
class ImagesRun {
  public:
    ImagesRun(const Options& asked, const report::Style& shown, std::vector<Found> found,
              OrderedOutput& text, Progress& told)
        : options(asked),
          style(shown),
          walkOptions(WalkOptionsOf(asked)),
          images(std::move(found)),
          results(images.size()),
          output(text),
          claims(IdentitiesOf(images)),
          memory(kImageMemory),
          progress(told) {}

    // Reads images with a job for each of buffers until none is left; fewer jobs when the
    // system cannot start as many threads (no memory for their stacks, a limit on threads),
    // or when starting another would leave the jobs too little memory to work in. A job's
    // thread takes its arena as it first asks for memory, which may come after the look for
    // the next job: the look leaves room for the arenas still to come.
    void Run(std::vector<JobBuffers>& buffers) {
        std::vector<std::thread> others;
        others.reserve(buffers.size());
        std::atomic<std::size_t> starting{0};
        for (std::size_t job = 1; job < buffers.size(); ++job) {
            if (!RoomForAnotherJob(starting)) break;
            ++starting;
            try {
                others.emplace_back([this, &buffers, job, &starting] {
                    // Its first allocation, which gives the thread its arena.
                    RoomForAnotherJob(0);
                    --starting;
                    Work(buffers[job], buffers.size());
                });
            } catch (const std::system_error&) {
                --starting;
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
            progress.Done();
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
        records::catalogue::CatalogueOutlet catalogue(catalogueText);
        ProgressOutlet progressed(progress);
        std::vector<records::Outlet*> outlets = {&report, &progressed};
        if (options.catalogue) outlets.push_back(&catalogue);
        records::Outlets all(outlets);
        // However the image ends, its turn to claim folders passes on when this goes.
        const std::unique_ptr<records::Destination> destination =
            DestinationOf(options, style, claims, number, image);
        const common::MemoryShare share{&memory, number};
        records::ImageWalk walk(walkOptions, {buffers.system.get(), buffers.data.get()}, all,
                                *destination, share);
        ImageResult result;
        if (image.brokenLink) {
            report.BrokenLink(image.path, image.error);
            result.status = records::kExitIncomplete;
        } else if (!image.error.empty()) {
            report.FolderUnread(image.path, image.error);
            result.status = records::kExitStopped;
        } else if (image.holdsNoImage) {
            report.FolderWithoutImages(image.path);
            result.status = records::kExitIncomplete;
        } else if (image.inArchive) {
            result.status = ReadFromArchive(image, walk, report, share);
        } else {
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
    common::MemoryBudget memory;  // for the images held in memory
    Progress& progress;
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
    if (counts.archives > 0) line += Counted(counts.archives, "archive", "archives") + ", ";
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
    RunImagesFound found = ImagesOf(options);
    // An archive stands for its one image where one image is read.
    if (!found.archiveWithoutOne.empty()) {
        const std::string& archive = found.archiveWithoutOne;
        report::WriteError(style, found.imagesInIt == 0
                                      ? records::HoldsNoImageText(archive)
                                      : records::SeveralImagesText(archive, found.imagesInIt));
        return {records::kExitStopped, false};
    }
    std::vector<Found> images = std::move(found.images);
    std::vector<JobBuffers> buffers;
    const std::size_t jobs = JobsFor(options, images.size());
    for (std::size_t job = 0; job < jobs; ++job) {
        JobBuffers made;
        // Fewer jobs will do when there is no memory for more; none will not.
        if (!made) break;
        buffers.push_back(std::move(made));
    }
    if (buffers.empty()) {
        report::WriteError(style, messages::NoMemoryText());
        return {records::kExitStopped, false};
    }
    // What the images make goes out in order; a signal that ends the run lets what is kept
    // go out first. The hooks outlive the run.
    const auto output = std::make_shared<OrderedOutput>(images.size(), style.stream);
    output::signals_and_waits::Hooks hooks;
    hooks.interrupted = [output, encoding = options.nameEncoding](
                            const std::vector<output::signals_and_waits::NotWritten>& notWritten) {
        console::EndStatus();
        output->WriteAllKept();
        report::WriteInterrupted(notWritten, encoding);
    };
    hooks.crashed = [output] {
        console::EndStatus();
        output->WriteKeptAfterCrash();
    };
    hooks.waiting = report::WriteWaiting;
    hooks.cannotTakeTurns = report::WriteCannotTakeTurns;
    output::signals_and_waits::Install(std::move(hooks));
    report::Counts counts;
    counts.archives = static_cast<int>(found.archives);
    records::ExitStatus status = records::kExitSuccess;
    {
        // The line is gone before the summary.
        Progress progress(options.each && !options.quiet && !options.toStandardOutput);
        progress.Found(images.size());
        ImagesRun run(options, style, std::move(images), *output, progress);
        run.Run(buffers);
        for (const ImageResult& result : run.Results()) {
            counts += result.counts;
            status = std::max(status, result.status);
        }
    }
    if (options.test && counts.warnings > 0) status = std::max(status, records::kExitIncomplete);
    if (options.each || (options.test && !options.listDisks)) {
        report::WriteLine(style, "");
        report::WriteLine(style, Summary(options, counts), true);
    }
    return {status, counts.namesWithHighBytes};
}

}  // namespace tevigrab
