// The report's lines, on the console's report stream.
#include "report.h"

#include <cstdio>

#include "console.h"

namespace report {
namespace {

// Names are listed left-aligned in this many columns.
constexpr std::size_t kNameColumns = 12;

bool problemsOnly = false;
int errors = 0;

}  // namespace

void ShowProblemsOnly() { problemsOnly = true; }

bool ShowsListing() { return !problemsOnly; }

void Line(const std::string& text) {
    if (!problemsOnly) console::PrintUserText(text + "\n");
}

void Listing(int number, const std::string& name, NameEncoding encoding, std::uint64_t start,
             std::uint64_t end, std::uint64_t size) {
    if (problemsOnly) return;
    std::FILE* const stream = console::Report();
    std::fprintf(stream, "%03d ", number);
    console::PrintPadded(name, encoding, kNameColumns);
    std::fprintf(stream, " %08llX-%08llX (%llu)\n", static_cast<unsigned long long>(start),
                 static_cast<unsigned long long>(end), static_cast<unsigned long long>(size));
}

void Error(const std::string& text) {
    ++errors;
    console::PrintUserText("error: " + text + "\n");
}

void Warning(const std::string& text) { console::PrintUserText("warning: " + text + "\n"); }

void FileError(const std::string& before, const std::string& name, NameEncoding encoding,
               const std::string& after) {
    ++errors;
    console::PrintUserText("error: " + before);
    console::PrintName(name, encoding);
    console::PrintUserText(after + "\n");
}

void FileWarning(const std::string& name, NameEncoding encoding, const std::string& after) {
    console::PrintUserText("warning: ");
    console::PrintName(name, encoding);
    console::PrintUserText(after + "\n");
}

void StreamError(const std::string& text) {
    std::fprintf(stderr, "TEVIGRAB: error: %s\n", text.c_str());
}

void Note(const std::string& text) { std::fprintf(stderr, "TEVIGRAB: note: %s\n", text.c_str()); }

int Errors() { return errors; }

void Flush() { std::fflush(console::Report()); }

}  // namespace report
