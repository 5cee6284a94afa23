// TEVIGRAB's command line: options, the images and an optional extension.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tevidos/name_encoding.h"

namespace tevigrab {

// How a run changes an image, if it does.
enum class ImageChange {
    kNone,    // it reads images
    kCreate,  // -c, --create IMAGE [FILE...]: a new image of one disk, with the files
    kAppend,  // -r, --append IMAGE FILE...: the files added, or replacing those so named
    kDelete,  // --delete IMAGE [NAME...]: the files so named (and -e, -m) taken off
    kRename,  // --rename IMAGE OLD NEW
};

// What one run was asked to do.
struct Options {
    bool help = false;
    bool version = false;     // --version: print the release number
    bool listOnly = false;    // -l, --list: write no file
    bool listDisks = false;   // --disks: list the disks of the images
    std::optional<int> disk;  // -d N, --disk N: 0 to 63; disk 0 (with -x every disk) when absent
    std::string directory;    // -C DIR, --directory DIR: empty for the current one
    tevidos::NameEncoding nameEncoding = tevidos::NameEncoding::kStored;  // -j, --sjis: kShiftJis
    // -e EXT, --extension EXT, or the operand after the image: only files of this extension.
    std::optional<std::string> extension;
    std::vector<std::string> patterns;  // -m PATTERN, --match PATTERN: only files so named
    bool keepOld = false;               // -k, --keep-old-files: leave what a name holds
    bool toStandardOutput = false;      // -O, --to-stdout: the files' bytes on standard output
    bool each = false;                  // -x, --each: every image into a folder of its own
    bool catalogue = false;             // --json: the catalogue on standard output
    bool test = false;                  // -t, --test: read as extraction would, write nothing
    bool quiet = false;                 // -q, --quiet: only the problems and the summary
    std::optional<unsigned> jobs;       // --jobs N: 1 to 256 images at once with -x
    // Each image's folder is made beside the image, not in the current directory or DIR:
    // a run started from Windows Explorer.
    bool besideImage = false;
    std::vector<std::string> images;  // one, or with -x any number
    ImageChange change = ImageChange::kNone;
    // With a change: the operands after the image (the files, or the names on the disk).
    std::vector<std::string> changeOperands;
    std::string label;              // -V NAME, --label NAME: the disk name --create gives
    bool ignoreProtection = false;  // --ignore-protection: write a write-protected disk too
};

// A command line read: the options, or what is wrong with it.
struct ParsedOptions {
    std::optional<Options> options;
    // Without options: what is wrong, to follow "error: " (UTF-8, quoting the arguments as
    // given); empty when there were no arguments at all.
    std::string error;
    bool imageMissing = false;  // options were given, but no image
};

// Reads the arguments after the program name: no image, an unknown option, an option
// without its value or with one it does not take, a bad disk number or number of jobs, an
// extension given twice, with its dot or longer than any a disk can hold, and options that
// cannot go together are errors.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The help's lines on the options, one entry each in the order of the parser's table: the
// option, its value, and what it does in a column of its own.
std::string OptionsHelp();

// Every spelling the command line takes for an option ("-l", "--list", ...), in the order
// of the parser's table, so that the lists of options elsewhere can be held against it.
std::vector<std::string> OptionSpellings();

}  // namespace tevigrab
