// The run's report for people: the banner, the listing, and every error and warning line,
// each beginning with "error: " or "warning: ". Errors and warnings are always shown; the
// rest only while the report is the run's output (not beside a catalogue).
#pragma once

#include <cstdint>
#include <string>

#include "name_encoding.h"

namespace report {

// From now on only errors and warnings are shown: standard output carries the catalogue.
void ShowProblemsOnly();

// True while the listing and the other lines are shown.
bool ShowsListing();

// Prints text (UTF-8) as a line of the report, when the listing is shown.
void Line(const std::string& text);

// Prints the listing line of a file: its number, its name read in encoding, the data area
// offsets of its first byte and of the byte after its last, and its size.
void Listing(int number, const std::string& name, NameEncoding encoding, std::uint64_t start,
             std::uint64_t end, std::uint64_t size);

// Prints "error: " and text (UTF-8, which may hold what the user gave).
void Error(const std::string& text);

// Prints "warning: " and text.
void Warning(const std::string& text);

// Prints "error: ", before, the name of a file from the disk read in encoding, and after.
void FileError(const std::string& before, const std::string& name, NameEncoding encoding,
               const std::string& after);

// Prints "warning: ", the name of a file from the disk read in encoding, and after.
void FileWarning(const std::string& name, NameEncoding encoding, const std::string& after);

// Prints "TEVIGRAB: error: " and text on standard error, whatever the report's stream: for
// what went wrong with that stream itself.
void StreamError(const std::string& text);

// Prints "TEVIGRAB: note: " and text on standard error, apart from the report.
void Note(const std::string& text);

// The number of error lines printed so far.
int Errors();

// Makes what was printed reach its file or pipe now, so that an interrupt loses none of it.
void Flush();

}  // namespace report
