// TEVIGRAB's command line: options first, then the image and an optional extension.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What one run was asked to do.
struct Options {
    bool help = false;
    bool version = false;                  // --version: print the release number
    bool listOnly = false;                 // -l, --list: write no file
    std::optional<int> disk;               // -d N, --disk N: 0 to 63; disk 0 when absent
    std::string directory;                 // -C DIR, --directory DIR: empty for the current one
    std::string imagePath;
    std::optional<std::string> extension;  // the argument after the image; later ones ignored
};

// Reads the arguments after the program name. Nothing when they are not a valid command
// line: no image, an unknown option, an option without its value, a bad disk number.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments);
