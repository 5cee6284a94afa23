// The program's standard output and standard error: text made for each as it shows it (a
// console window on Windows takes any character; anything else takes bytes), written
// whole, and how writing each went.
#pragma once

#include <string>
#include <string_view>

#include "common/system_error.h"
#include "tevidos/name_encoding.h"

namespace tevigrab {

namespace console {

enum class Stream { kOutput, kError };

// Appends text of one line (UTF-8, which may hold what the user typed, paths too) to what
// is made for a stream. Control characters, which would drive a terminal or begin another
// line, are appended as '_' (see ControlFreeText): a line end too.
void AppendText(std::string& made, std::string_view text);

// Appends a name from the disk, read in encoding, to what is made for stream: a decoded
// name as text, a stored one as its bytes, which a console window reads in the system's
// code page; control characters as '_', as AppendText appends them.
void AppendName(std::string& made, Stream stream, const std::string& name,
                tevidos::NameEncoding encoding);

// Writes text made for stream (lines ending in "\n") to it now, whole, with the line ends
// this system's text has, the status line taken away first. Only write calls, so that a
// signal handler may call it. False when it failed; a stream that has failed once takes
// nothing more.
bool WriteText(Stream stream, std::string_view text);

// The status line: one line on standard error, when it is a terminal, that shows how far a
// run has come, drawn over itself and taken away before any other text reaches either
// stream. Only one thread draws it.
//
// Whether standard error is a terminal (a console window on Windows) that can show it; from
// then on every text written takes its turn with the line. Called before the first line.
bool StatusShown();
// Draws line (UTF-8, one line) in place of the status line drawn before, cut to what the
// terminal's width holds.
void ShowStatus(std::string_view line);
// Takes the status line away, if one is shown, for good: the run is ending, and no line is
// drawn after it.
void EndStatus();

// Writes bytes to standard output as they are; the system's error when they did not all go.
common::SystemError WriteBytes(std::string_view bytes);

// How writing a stream went in the end.
struct StreamResult {
    bool failed = false;
    bool readerGone = false;    // the reader of a pipe went away: not worth a message
    common::SystemError error;  // why it failed, when the system said
};

// What became of the writes to stream so far.
StreamResult ResultOf(Stream stream);

// The system's part: true where file names are bytes (POSIX systems), so that a name of
// Shift_JIS bytes left undecoded shows as something else; false where the system reads
// stored names in its own code page (Windows).
bool NamesAreBytes();

// The system's part: writes text as WriteText does, with nothing taken away first; whether
// the stream is a terminal (a console window), and how many columns it shows (0 unknown).
bool WriteStreamText(Stream stream, std::string_view text);
bool IsTerminal(Stream stream);
std::size_t TerminalColumns(Stream stream);

}  // namespace console

}  // namespace tevigrab
