// Fuzzes the output of files into folders that already hold things: any image bytes, after
// a byte of options (-k, -x) and a byte for each of the first names the image's files go
// to, which says what stands there before the run (nothing, a file of other bytes, the same
// bytes, a folder, a link to a file outside, a read-only file). The image is extracted into
// an empty folder first, to learn the names, then into the folder so filled; afterwards no
// temporary file or lock stays, nothing outside is touched, a folder at a name stays, and
// every name written holds the bytes of the last file put there.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "records/image_walk.h"
#include "tests/support/temp_dir.h"
#include "tevidos/tevidos.h"
#include "tevigrab/destinations.h"

namespace {

namespace fs = std::filesystem;
using fuzz_support::Require;
using test_support::Bytes;

// What a name held before the run.
enum class Before { kNothing, kOtherBytes, kSameBytes, kFolder, kLinkOutside, kReadOnly };
constexpr int kKinds = 6;
constexpr std::size_t kNamesFilled = 6;

// The bytes each name was last given, and what became of them.
class Written final : public records::Outlet {
  public:
    void FileDone(const records::File& file, const records::Outcome& outcome) override {
        if (outcome.path.empty()) return;
        last[outcome.path] = {Bytes(file.bytes, file.bytes + file.count), outcome.result};
    }

    std::map<std::string, std::pair<Bytes, records::Result>> last;
};

// Extracts the image into options.directory; what each name was given.
std::map<std::string, std::pair<Bytes, records::Result>> Extract(const tevigrab::Options& options,
                                                                 const Bytes& image) {
    static std::vector<std::uint8_t> system(tevidos::kSystemAreaSize);
    static std::vector<std::uint8_t> data(tevidos::kDataBufferSize);
    Written written;
    {
        records::WalkOptions walk;
        walk.everyDisk = options.each;
        tevigrab::FolderClaims claims({});
        tevigrab::Folders folders(options, claims, 0, {});
        records::ImageWalk(walk, {system.data(), data.data()}, written, folders)
            .Walk(options.directory + "/image.d88",
                  fuzz_support::InMemory(image.data(), image.size()), {});
    }
    return written.last;
}

Bytes Other(const Bytes& bytes) {
    Bytes other = bytes;
    other.push_back(0x5A);
    return other;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 1 + kNamesFilled) return -1;
    const Bytes image(input + 1 + kNamesFilled, input + size);
    test_support::TempDir top;
    const fs::path target = top / "out";
    const fs::path outside = top / "outside";
    fs::create_directories(outside);
    test_support::WriteBytes(outside / "kept", {1, 2, 3});
    tevigrab::Options options;
    options.keepOld = (input[0] & 1) != 0;
    options.each = (input[0] & 2) != 0;
    options.directory = target.string();

    // The names, from a run into the empty folder; then that folder as the filled one.
    const auto names = Extract(options, image);
    fs::remove_all(target);
    std::map<std::string, Before> filled;
    std::size_t index = 0;
    for (const auto& [path, given] : names) {
        if (index >= kNamesFilled) break;
        // Only names that took a file: the others the run never fills.
        if (given.second != records::Result::kWritten) continue;
        const auto before = static_cast<Before>(input[1 + index++] % kKinds);
        filled[path] = before;
        fs::create_directories(fs::path(path).parent_path());
        switch (before) {
            case Before::kNothing:
                break;
            case Before::kOtherBytes:
            case Before::kReadOnly:
                test_support::WriteBytes(path, Other(given.first));
                if (before == Before::kReadOnly) chmod(path.c_str(), 0444);
                break;
            case Before::kSameBytes:
                test_support::WriteBytes(path, given.first);
                break;
            case Before::kFolder:
                fs::create_directories(fs::path(path) / "inside");
                break;
            case Before::kLinkOutside:
                fs::create_symlink(outside / "kept", path);
                break;
        }
    }

    const auto written = Extract(options, image);
    Require(test_support::ReadBytes(outside / "kept") == Bytes({1, 2, 3}),
            "nothing outside the folder is written");
    Require(std::distance(fs::directory_iterator(outside), fs::directory_iterator()) == 1,
            "nothing is added outside the folder");
    if (fs::exists(target)) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(target)) {
            Require(entry.path().filename().string().rfind(".TEVIGRAB", 0) != 0,
                    "no temporary file or lock stays");
        }
    }
    for (const auto& [path, last] : written) {
        const auto was = filled.find(path);
        const Before before = was == filled.end() ? Before::kNothing : was->second;
        if (before == Before::kFolder) {
            Require(fs::is_directory(fs::path(path) / "inside"), "a folder at a name stays");
        }
        if (last.second != records::Result::kWritten &&
            last.second != records::Result::kUnchanged) {
            continue;
        }
        Require(fs::is_regular_file(fs::symlink_status(path)), "a name written holds a file");
        Require(test_support::ReadBytes(path) == last.first,
                "a name written holds the bytes of the last file put there");
    }
    return 0;
}
