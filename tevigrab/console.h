// Console output of texts that may hold any characters (what the user typed, names from
// the disk), on the stream the report goes to, and the check that standard output took
// everything.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "name_encoding.h"

namespace console {

// Sends the report to standard error from now on: standard output carries the files'
// bytes or the catalogue.
void ReportToStandardError();

// The stream the report goes to: standard output unless told otherwise.
std::FILE* Report();

// Prints text (UTF-8) on the report stream so that it reads as the user gave it.
void PrintUserText(const std::string& text);

// Prints a name from the disk read in encoding: a decoded name (UTF-8) as the user's own
// text, a stored one as its bytes.
void PrintName(const std::string& name, NameEncoding encoding);

// Prints the name, then spaces up to columns terminal columns (none when it is as wide).
void PrintPadded(const std::string& name, NameEncoding encoding, std::size_t columns);

// True once a write to the report stream has failed.
bool ReportFailed();

// How writing standard output went in the end.
struct OutputResult {
    bool written = true;
    bool brokenPipe = false;  // the reader went away: not worth a message
    int errorNumber = 0;      // the reason of a failure (errno), 0 when unknown
};

// Flushes standard output and tells whether everything printed reached it.
OutputResult FinishOutput();

// The system's part: true when standard output failed because its reader has gone (a
// broken pipe). errorNumber is the failure's errno, 0 when the system gave none.
bool ReaderHasGone(int errorNumber);

// The system's part: makes standard output take bytes as they are, with no line ends
// turned into others.
void UseBinaryOutput();

// The system's part: true where file names are bytes (POSIX systems), so that a name of
// Shift_JIS bytes left undecoded shows as something else; false where the system reads
// stored names in its own code page (Windows).
bool NamesAreBytes();

}  // namespace console
