// The page's door to the libraries, called by its workers: an image walked as TEVIGRAB -x -l
// walks it (with -e and -m for the table's filter), into the page's records, the catalogue's
// lines or the problem lines of -x -t, which go back through Module.outlet; and the images of
// a folder, found as -x finds them.
#include <emscripten.h>

#include <string>
#include <vector>

#include "catalogue.h"
#include "image_names.h"
#include "image_walk.h"
#include "page_outlet.h"
#include "report.h"
#include "tevidos.h"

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
    options.encoding = japanese ? NameEncoding::kShiftJis : NameEncoding::kStored;
    return options;
}

// The files -e extension and -m pattern take (either empty: not asked for).
void Select(records::WalkOptions& options, const char* extension, const char* pattern) {
    if (*extension != '\0') options.extension = extension;
    if (*pattern != '\0') options.patterns = {pattern};
}

}  // namespace

// Walks the image the page gave under path: its lines, a line for each image and disk, and
// with withFiles for each file that -e extension and -m pattern take (either empty: not
// asked for); with withBytes each file's bytes as the walk reads it. Returns the walk's exit
// status.
extern "C" EMSCRIPTEN_KEEPALIVE int ReadImage(const char* path, int japanese, int withFiles,
                                              int withBytes, const char* extension,
                                              const char* pattern) {
    PageOutlet::BytesSink bytes;
    if (withBytes) bytes = GiveBytes;
    std::string lines;
    PageOutlet outlet(lines, withFiles != 0, bytes);
    records::Nowhere nowhere;
    records::WalkOptions options = ListingOptions(japanese);
    Select(options, extension, pattern);
    const ExitStatus status = records::ImageWalk(options, Areas(), outlet, nowhere).Walk(path);
    GiveLines(lines.c_str());
    return status;
}

// Walks the image as TEVIGRAB --json -x -l does: its catalogue lines, with every checksum,
// in one piece. Returns the walk's exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int CatalogueImage(const char* path, int japanese) {
    std::string lines;
    catalogue::CatalogueOutlet outlet(lines);
    records::Nowhere nowhere;
    records::WalkOptions options = ListingOptions(japanese);
    options.checksums = true;
    const ExitStatus status = records::ImageWalk(options, Areas(), outlet, nowhere).Walk(path);
    GiveLines(lines.c_str());
    return status;
}

// Walks the image as TEVIGRAB -x -t does: the problem lines of its report (each error and
// warning, naming the image, its disk where it has several, and the file), in one piece.
// Returns the walk's exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int CheckImage(const char* path, int japanese) {
    report::Style style;
    style.listing = false;
    style.eachImage = true;
    style.test = true;
    style.severalImages = true;
    std::string lines;
    std::string notes;  // the command's notes on standard error, which -t's list leaves out
    report::ReportOutlet outlet(style, lines, notes, [] {});
    records::Nowhere nowhere;
    const ExitStatus status =
        records::ImageWalk(ListingOptions(japanese), Areas(), outlet, nowhere).Walk(path);
    GiveLines(lines.c_str());
    return status;
}

// True when the file at path, as the page gives paths inside a folder, is an image that -x
// finds in a folder.
extern "C" EMSCRIPTEN_KEEPALIVE int IsImagePath(const char* path) {
    const std::string whole = path;
    return IsImageName(whole.substr(NameStart(whole)));
}

// True when -x, searching a folder, finds the file at path a before the one at path b.
extern "C" EMSCRIPTEN_KEEPALIVE int FindsBefore(const char* a, const char* b) {
    return FoundBefore(a, b);
}
