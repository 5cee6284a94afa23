// TEVIGRAB's command line: options, the image and an optional extension.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "name_encoding.h"

// What one run was asked to do.
struct Options {
    bool help = false;
    bool version = false;     // --version: print the release number
    bool listOnly = false;    // -l, --list: write no file
    bool listDisks = false;   // --disks: list the disks of the image
    std::optional<int> disk;  // -d N, --disk N: 0 to 63; disk 0 when absent
    std::string directory;    // -C DIR, --directory DIR: empty for the current one
    NameEncoding names = NameEncoding::kStored;  // -j, --sjis: kShiftJis
    std::string imagePath;
    // The operand after the image (an argument that is no option); later ones are ignored.
    std::optional<std::string> extension;
};

// A command line read: the options, or what is wrong with it.
struct ParsedOptions {
    std::optional<Options> options;
    // Without options: what is wrong, to follow "error: " (UTF-8, quoting the arguments as
    // given); empty when there were no arguments at all.
    std::string error;
};

// Reads the arguments after the program name: no image, an unknown option, an option
// without its value or with one it does not take, and a bad disk number are errors.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);
