// Fuzzes what a run makes of any image bytes: the walk as -l, -x -l, --disks and --json ask
// it, into the report and the catalogue, with the reader's reasons for a file that is no
// D88 image. Every catalogue line must be one JSON object of valid UTF-8, and no report line
// may hold a control byte but its line end.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "fuzz/fuzz_support.h"
#include "records/catalogue.h"
#include "records/image_walk.h"
#include "tevidos/tevidos.h"
#include "tevigrab/destinations.h"
#include "tevigrab/report.h"

namespace {

using fuzz_support::Require;

bool ValidUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const common::utf8::Character character = common::utf8::Read(text, at);
        if (!character.valid) return false;
        at += character.length;
    }
    return true;
}

void CheckCatalogue(const std::string& lines) {
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        Require(end != std::string::npos, "every catalogue line ends");
        const std::string line = lines.substr(at, end - at);
        Require(ValidUtf8(line), "every catalogue line is valid UTF-8");
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        Require(record.is_object() && record.contains("type"),
                "every catalogue line is one object with its type");
        at = end + 1;
    }
}

void CheckReport(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        Require(c == '\n' || (byte >= 0x20 && byte != 0x7F), "no report line holds a control byte");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<std::uint8_t> system(tevidos::kSystemAreaSize);
    static std::vector<std::uint8_t> dataArea(tevidos::kDataBufferSize);
    for (const int mode : {0, 1, 2, 3}) {
        records::WalkOptions options;
        options.everyDisk = mode >= 1;
        options.listDisks = mode == 2;
        options.listedDirectories = mode == 3 || mode == 2;
        options.checksums = mode == 3;
        options.encoding =
            mode == 1 ? tevidos::NameEncoding::kShiftJis : tevidos::NameEncoding::kStored;
        if (mode == 1) options.patterns = {"*.[b-t]??", "\x83*"};
        tevigrab::report::Style style;
        style.eachImage = options.everyDisk;
        style.test = mode == 1;
        std::string reportText;
        std::string catalogueText;
        std::string notes;
        tevigrab::report::ReportOutlet report(style, reportText, notes, [] {});
        records::catalogue::CatalogueOutlet catalogue(catalogueText);
        records::Outlets outlets({&report, &catalogue});
        tevigrab::ListOnly nowhere(style.stream);
        records::ImageWalk walk(options, {system.data(), dataArea.data()}, outlets, nowhere);
        walk.Walk("image.d88", fuzz_support::InMemory(data, size), {});
        CheckCatalogue(catalogueText);
        CheckReport(reportText);
        CheckReport(notes);
    }
    return 0;
}
