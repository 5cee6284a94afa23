// mktevi: writes a D88 image holding one TEVI-DOS volume made of the files given.
// Usage: mktevi OUT.d88 FILE...  (each file stored under its name, cut to 8.3)
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "tests/support/temp_dir.h"
#include "tests/support/tevidos_writer.h"

namespace {

constexpr char kUsage[] =
    "usage: mktevi OUT.d88 FILE...\n"
    "  writes a D88 image of one disk holding a TEVI-DOS volume of the files, each stored\n"
    "  under its name cut to 8.3\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An image's name that looks like an option is a mistake, not a file to make.
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        std::vector<tevidos_writer::File> files;
        for (int i = 2; i < argc; ++i) {
            const std::filesystem::path path = argv[i];
            std::string extension = path.extension().string();
            if (!extension.empty()) extension.erase(0, 1);
            files.push_back({path.stem().string(), extension, test_support::ReadBytes(path)});
        }
        const d88_writer::Disk disk = tevidos_writer::VolumeDisk(files);
        test_support::WriteBytes(argv[1], d88_writer::ImageBytes({disk}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mktevi: %s\n", error.what());
        return 1;
    }
    return 0;
}
