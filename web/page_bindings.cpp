// The page's door to the libraries, called by its workers: an image walked as TEVIGRAB -x -l
// walks it (with -e and -m for the table's filter), into the page's records, the catalogue's
// lines or the problem lines of -x -t, which go back through Module.outlet; the images of a
// folder, found as -x finds them; and the images of an archive, walked one at a time as the
// command reads them.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archives/archive_cursor.h"
#include "archives/archive_names.h"
#include "common/paths.h"
#include "d88/image_file.h"
#include "records/catalogue.h"
#include "records/image_names.h"
#include "records/image_walk.h"
#include "records/messages.h"
#include "tevidos/tevidos.h"
#include "tevigrab/report.h"
#include "web/page_outlet.h"

namespace {

// The lines of a walk, given to the worker in one piece: one call costs far less than one
// for each record.
EM_JS(void, GiveLines, (const char* lines), { Module.outlet.lines(UTF8ToString(lines)); });

EM_JS(void, GiveBytes, (int disk, int number, const std::uint8_t* bytes, std::size_t count),
      { Module.outlet.bytes(disk, number, HEAPU8.subarray(bytes, bytes + count)); });

// The walk's areas, kept from one image to the next as the command keeps them.
records::AreaBuffers Areas() {
    static std::vector<std::uint8_t> system(tevidos::kSystemAreaSize);
    static std::vector<std::uint8_t> data(tevidos::kDataBufferSize);
    return {system.data(), data.data()};
}

// Every disk of the image, each file listed, names read as asked.
records::WalkOptions ListingOptions(int japanese) {
    records::WalkOptions options;
    options.everyDisk = true;
    options.encoding = japanese ? tevidos::NameEncoding::kShiftJis : tevidos::NameEncoding::kStored;
    return options;
}

// The files -e extension and -m pattern take (either empty: not asked for).
void Select(records::WalkOptions& options, const char* extension, const char* pattern) {
    if (*extension != '\0') options.extension = extension;
    if (*pattern != '\0') options.patterns = {pattern};
}

// What ReadImage and CatalogueImage take instead of an item number: the image file given
// under path, or every item of the archive given there.
constexpr int kImageFile = -1;
constexpr int kEveryItem = -2;

// Walks item, taken from an archive, whose folders go into place (unless null). The
// archive's own problems go to the outlet as an image's that cannot be read when told is
// set (the page shows them in its tree; the catalogue, as the command's, has no line for
// them). Returns the walk's exit status.
records::ExitStatus WalkItem(records::ImageWalk& walk, archives::ArchiveItem& item, bool told,
                             web::ArchivePlace* place) {
    if (place != nullptr) {
        place->folders = item.folders;
        place->fileName = item.fileName;
    }
    const records::ImageOrigin origin{item.archives, item.member};
    if (!item.image && !told) return records::kExitStopped;
    if (!item.problem.empty())
        return walk.Unreadable(archives::ItemPath(item), origin, item.problem);
    return walk.Walk(archives::ItemPath(item), std::move(item.bytes), origin);
}

// Walks the image file the page gave under path, item number item of the archive given
// there (as ListArchive numbers them), or every item of it one after another, as WalkItem
// walks each. Returns the walk's exit status, the worst of all with every item.
records::ExitStatus WalkGiven(records::ImageWalk& walk, const std::string& path, int item,
                              bool told, web::ArchivePlace* place) {
    if (item == kImageFile) return walk.Walk(path);
    archives::ArchiveCursor cursor(path);
    archives::ArchiveItem taken;
    if (item == kEveryItem) {
        records::ExitStatus status = records::kExitSuccess;
        while (cursor.Next(taken, true))
            status = std::max(status, WalkItem(walk, taken, told, place));
        return status;
    }
    for (int at = 0; at <= item; ++at) {
        if (cursor.Next(taken, at == item)) continue;
        taken = archives::ArchiveItem();
        taken.archives = {path};
        taken.problem = records::ArchiveChangedText(path);
        break;
    }
    return WalkItem(walk, taken, told, place);
}

}  // namespace

// Walks the image the page gave under path, or item number item of the archive given
// there, or every item of it (see WalkGiven): its lines, a line for each image and disk, and with
// withFiles for each file that -e extension and -m pattern take (either empty: not asked for); with
// withBytes each file's bytes as the walk reads it. Returns the walk's exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int ReadImage(const char* path, int item, int japanese,
                                              int withFiles, int withBytes, const char* extension,
                                              const char* pattern) {
    web::PageOutlet::BytesSink bytes;
    if (withBytes) bytes = GiveBytes;
    std::string lines;
    const std::string given = path;
    web::ArchivePlace place{given.substr(0, common::NameStart(given)), {}, {}};
    web::PageOutlet outlet(lines, withFiles != 0, bytes, item == kImageFile ? nullptr : &place);
    records::Nowhere nowhere;
    records::WalkOptions options = ListingOptions(japanese);
    Select(options, extension, pattern);
    records::ImageWalk walk(options, Areas(), outlet, nowhere);
    records::ExitStatus status = WalkGiven(walk, given, item, true, &place);
    // An archive that holds no image is one the page cannot read, named as -x warns of it.
    if (item == kEveryItem && lines.empty()) {
        status = walk.Unreadable(given, {}, records::HoldsNoImageText(given));
    }
    GiveLines(lines.c_str());
    return status;
}

// Walks the image, the archive's item or every item (see WalkGiven) as TEVIGRAB --json -x -l does:
// its catalogue lines, with every checksum, in one piece. Returns the walk's exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int CatalogueImage(const char* path, int item, int japanese) {
    std::string lines;
    records::catalogue::CatalogueOutlet outlet(lines);
    records::Nowhere nowhere;
    records::WalkOptions options = ListingOptions(japanese);
    options.checksums = true;
    records::ImageWalk walk(options, Areas(), outlet, nowhere);
    const records::ExitStatus status = WalkGiven(walk, path, item, false, nullptr);
    GiveLines(lines.c_str());
    return status;
}

// Walks the image, the archive's item or every item (see WalkGiven) as TEVIGRAB -x -t does:
// the problem lines of its report (each error and warning, naming the image, its disk where
// it has several, and the file; for an archive of no image, the warning that says so), in
// one piece. Returns the walk's exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int CheckImage(const char* path, int item, int japanese) {
    tevigrab::report::Style style;
    style.listing = false;
    style.eachImage = true;
    style.test = true;
    style.severalImages = true;
    std::string lines;
    std::string notes;  // the command's notes on standard error, which -t's list leaves out
    tevigrab::report::ReportOutlet outlet(style, lines, notes, [] {});
    records::Nowhere nowhere;
    records::WalkOptions options = ListingOptions(japanese);
    records::ImageWalk walk(options, Areas(), outlet, nowhere);
    records::ExitStatus status = WalkGiven(walk, path, item, true, nullptr);
    // An archive that holds no image is warned of in its place, as -x -t warns of it.
    if (item == kEveryItem && outlet.Told().images == 0) {
        outlet.FolderWithoutImages(path);
        status = records::kExitIncomplete;
    }
    GiveLines(lines.c_str());
    return status;
}

// True when the file at path is an archive the page reads as a folder of images.
extern "C" EMSCRIPTEN_KEEPALIVE int IsArchivePath(const char* path) {
    const std::string whole = path;
    return archives::IsArchiveName(whole.substr(common::NameStart(whole)));
}

// True when the file at path, as the page gives paths inside a folder, is an image that -x
// finds in a folder.
extern "C" EMSCRIPTEN_KEEPALIVE int IsImagePath(const char* path) {
    const std::string whole = path;
    return records::IsImageName(whole.substr(common::NameStart(whole)));
}

// The most bytes of an image the core holds, as TEVIGRAB holds of an image read from a pipe.
extern "C" EMSCRIPTEN_KEEPALIVE double LargestImage() {
    return static_cast<double>(d88::ImageFile::kMaxStreamedImage);
}

// True when -x, searching a folder, finds the file at path a before the one at path b.
extern "C" EMSCRIPTEN_KEEPALIVE int FindsBefore(const char* a, const char* b) {
    return records::FoundBefore(a, b);
}

// The words of the records' messages that the worker says itself, for the worker has no core
// of its own: why a volume is left out of the .zip, and why an image is not changed.
extern "C" EMSCRIPTEN_KEEPALIVE const char* FolderUsedText(const char* folder, const char* other) {
    static std::string text;
    text = records::FolderUsedText(folder, other);
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* HoldsNoImageText(const char* path) {
    static std::string text;
    text = records::HoldsNoImageText(path);
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* InsideArchiveRefusal(const char* path) {
    static std::string text;
    text = records::InsideArchiveRefusal(path);
    return text.c_str();
}
