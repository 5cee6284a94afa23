// TEVIGRAB end to end, the catalogue: --json lines read back with a JSON parser, checked
// member by member against the image and the files written, whose sizes and checksums the
// test computes itself.
#include <gtest/gtest.h>
#include <nettle/sha1.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabCatalogue = TevigrabTest;
using Json = nlohmann::json;

// Every line of the output, parsed; a line that is no JSON fails the test.
std::vector<Json> Lines(const std::string& out) {
    std::vector<Json> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        EXPECT_TRUE(Json::accept(line)) << "not JSON: " << line;
        if (Json::accept(line)) lines.push_back(Json::parse(line));
    }
    return lines;
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

std::string Crc32(const Bytes& bytes) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08lx",
                  crc32(0, bytes.data(), static_cast<uInt>(bytes.size())) & 0xFFFFFFFFul);
    return digits;
}

std::string Sha1(const Bytes& bytes) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, bytes.size(), bytes.data());
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    return Hex(digest, sizeof digest);
}

std::string HexOf(const std::string& text) {
    return Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The catalogue line a file of the image at image, disk 0, should have.
Json FileLine(const std::string& image, int number, const std::string& name,
              const std::string& storedName, const std::string& storedExtension,
              std::uint64_t start, const Bytes& bytes, const std::string& result) {
    return {{"type", "file"},
            {"image", image},
            {"disk", 0},
            {"number", number},
            {"name", name},
            {"stored_name", HexOf(storedName)},
            {"stored_extension", HexOf(storedExtension)},
            {"start", start},
            {"end", start + bytes.size()},
            {"size", bytes.size()},
            {"unread_bytes", 0},
            {"damaged_bytes", 0},
            {"damaged_statuses", Json::array()},
            {"crc32", Crc32(bytes)},
            {"sha1", Sha1(bytes)},
            {"result", result}};
}

// The line of a disk; freeBytes null for a disk without a volume.
Json DiskLine(const std::string& image, int disk, const std::string& name, const Json& freeBytes) {
    const bool teviDos = !freeBytes.is_null();
    return {{"type", "disk"},
            {"image", image},
            {"disk", disk},
            {"name", name},
            {"media", "2HD"},
            {"write_protected", false},
            {"tevi_dos", teviDos},
            {"directory_complete", teviDos ? Json(true) : Json()},
            {"free_bytes", freeBytes},
            {"directory_damaged_statuses", Json::array()}};
}

Json ImageLine(const std::string& path, const Bytes& image, int disks) {
    return {{"type", "image"},       {"path", path},        {"size", image.size()},
            {"crc32", Crc32(image)}, {"sha1", Sha1(image)}, {"disks", disks}};
}

TEST_F(TevigrabCatalogue, CatalogueNamesEveryImageDiskAndFileWithTheirChecksums) {
    const Bytes image = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
    const std::string path = imagePath.string();
    const auto result = RunOn(image, {"--json"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    const FileMap written = Written();
    EXPECT_EQ(written, Stored(FirstDiskFiles("")));
    std::uint64_t used = 0;
    for (const File& file : kFiles) used += file.contents.size();
    std::vector<Json> expected = {ImageLine(path, image, 1),
                                  DiskLine(path, 0, "TEVI-DOS", kDataAreaSize - used)};
    const std::vector<std::pair<std::string, std::string>> stored = {{"DATA    ", "BIN"},
                                                                     {"MY FILE ", "TXT"},
                                                                     {"README  ", "   "},
                                                                     {"PROG    ", "bin"},
                                                                     {"EMPTY   ", "BIN"}};
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < kFiles.size(); ++i) {
        // The sums of the files as they were written, and where they were written.
        const Bytes& bytes = written.at(Stored(kFileNames[i]));
        Json line = FileLine(path, static_cast<int>(i) + 1, kFileNames[i], stored[i].first,
                             stored[i].second, start, bytes, "written");
        line["path"] = kFileNames[i];
        expected.push_back(line);
        start += bytes.size();
    }
    EXPECT_EQ(Lines(result.out), expected);

    // Again, over the same files: unchanged; and listed only.
    const std::vector<Json> again = Lines(Run({"--json", path}).out);
    ASSERT_EQ(again.size(), expected.size());
    EXPECT_EQ(again[2]["result"], "unchanged");
    const std::vector<Json> listed = Lines(Run({"--json", "-l", path}).out);
    ASSERT_EQ(listed.size(), expected.size());
    EXPECT_EQ(listed[2]["result"], "listed");
    EXPECT_FALSE(listed[2].contains("path"));
}

// The free bytes of each disk are the figure of --disks' free column, null where it shows
// none: a volume with files, an empty one, a full one, one whose files reach past its data
// area, a directory without its end, no volume.
TEST_F(TevigrabCatalogue, FreeBytesAreThoseDisksShows) {
    const std::vector<Bytes> noEnd(318, Record("MANY", "BIN", 10));
    const Bytes pastEnd = tevidos_writer::SystemArea(
        {Record("ALL", "BIN", kDataAreaSize), Record("MORE", "BIN", 5), EndMarker()});
    const std::vector<Disk> disks = {
        tevidos_writer::VolumeDisk(kFiles),
        tevidos_writer::VolumeDisk(std::vector<File>{}),
        tevidos_writer::VolumeDisk({{"FULL", "BIN", Pattern(kDataAreaSize, 1)}}),
        tevidos_writer::VolumeDisk(pastEnd, {}),
        tevidos_writer::VolumeDisk(tevidos_writer::SystemArea(noEnd), {}),
        d88_writer::FormattedDisk(154),
    };
    const std::vector<Json> expected = {1338289, kDataAreaSize, 0, 0, nullptr, nullptr};
    test_support::WriteBytes(imagePath, d88_writer::ImageBytes(disks));

    std::vector<Json> catalogued;
    for (const Json& line : Lines(Run({"--json", "-x", "-l", imagePath.string()}).out)) {
        if (line["type"] == "disk") catalogued.push_back(line["free_bytes"]);
    }
    EXPECT_EQ(catalogued, expected);

    const std::string listed = Run({"--disks", imagePath.string()}).out;
    const std::size_t column = kDiskHeader.find("free");
    std::vector<Json> shown;
    std::istringstream rows(listed.substr(listed.find(kDiskHeader) + kDiskHeader.size()));
    for (std::string row; std::getline(rows, row);) {
        shown.push_back(row.size() > column ? Json(std::stoull(row.substr(column))) : Json());
    }
    EXPECT_EQ(shown, expected);
}

// Files the selection leaves out between those it takes: each line has its own file's
// checksums.
TEST_F(TevigrabCatalogue, EachSelectedFileHasItsOwnChecksums) {
    const auto result =
        RunOn(tevidos_writer::VolumeDisk(kFiles), {"--json", "-l", "-m", "MY*", "-m", "EMPTY*"});
    EXPECT_EQ(result.exitStatus, 0);
    const std::vector<Json> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& [line, file] :
         {std::pair<size_t, size_t>{2, 1}, std::pair<size_t, size_t>{3, 4}}) {
        EXPECT_EQ(lines[line]["name"], kFileNames[file]);
        EXPECT_EQ(lines[line]["crc32"], Crc32(kFiles[file].contents));
        EXPECT_EQ(lines[line]["sha1"], Sha1(kFiles[file].contents));
    }
}

// A damaged and an incomplete file: the bytes no sector gave and those of damaged sectors
// are counted, the warnings go to standard error, and the sums are of the bytes written,
// zeros included.
TEST_F(TevigrabCatalogue, CatalogueCountsUnreadAndDamagedBytes) {
    const std::vector<File> files = {{"FIRST", "BIN", Pattern(3000, 1)},
                                     {"SECOND", "BIN", Pattern(5000, 2)}};
    Disk disk = tevidos_writer::VolumeDisk(files);
    disk.tracks[1].erase(disk.tracks[1].begin() + 1);  // FIRST.BIN's bytes 1024-2047
    d88_writer::SectorOf(disk, 1, 6).status = 0xB0;    // bytes 4096-5119: SECOND.BIN's
    const auto result = RunOn(d88_writer::ImageBytes({disk}), {"--json"});
    // Each line on standard error names the image it is about.
    const std::string image = imagePath.string();
    EXPECT_EQ(result.err, "warning: " + image +
                              ": FIRST.BIN: 1024 of 3000 bytes could not be read and are written "
                              "as zeros\n"
                              "warning: " +
                              image +
                              ": SECOND.BIN: 1024 of 5000 bytes come from sectors the image "
                              "marks as damaged (status B0)\n");
    EXPECT_EQ(result.exitStatus, 1);
    const std::vector<Json> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 4u);
    const FileMap written = Written();
    EXPECT_EQ(lines[2]["unread_bytes"], 1024);
    EXPECT_EQ(lines[2]["damaged_bytes"], 0);
    EXPECT_EQ(lines[2]["crc32"], Crc32(written.at("FIRST.BIN")));
    EXPECT_EQ(lines[2]["sha1"], Sha1(WithZeros(files[0].contents, 1024, 2048)));
    EXPECT_EQ(lines[3]["unread_bytes"], 0);
    EXPECT_EQ(lines[3]["damaged_bytes"], 1024);
    EXPECT_EQ(lines[3]["damaged_statuses"], Json::array({0xB0}));
    EXPECT_EQ(lines[3]["sha1"], Sha1(files[1].contents));
}

// Names as a catalogue must give them: decoded with -j; as stored bytes, each byte that is
// no UTF-8 replaced, the exact bytes kept in stored_name.
TEST_F(TevigrabCatalogue, CatalogueNamesAreUnicodeAndTheStoredBytesKept) {
    const std::vector<File> files = {{"\xB1\xB2\xB3", "TXT", Pattern(10, 1)}};  // ｱｲｳ
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(files)}));
    const std::vector<Json> decoded = Lines(Run({"--json", "-lj", imagePath.string()}).out);
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[2]["name"], "ｱｲｳ.TXT");
    EXPECT_EQ(decoded[2]["stored_name"], "b1b2b32020202020");
    EXPECT_EQ(decoded[2]["stored_extension"], "545854");
    if (test_support::TargetIsWindows()) {
        GTEST_SKIP() << "undecoded, the names are text in the ANSI code page wine was started with";
    }
    const std::vector<Json> stored = Lines(Run({"--json", "-l", imagePath.string()}).out);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2]["name"], "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.TXT");
    EXPECT_EQ(stored[2]["stored_name"], "b1b2b32020202020");
}

// What could not be done is in the catalogue with its reason: a file that cannot be made,
// and an image that cannot be opened among others (-x).
TEST_F(TevigrabCatalogue, CatalogueGivesEveryErrorWithItsReason) {
    test_support::WriteBytes(imagePath,
                             d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    const auto result = Run({"--json", "-x", imagePath.string(), "../missing.d88"});
    EXPECT_EQ(result.exitStatus, 2);
    const std::vector<Json> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2]["result"], "written");
    EXPECT_EQ(lines[2]["path"],
              test_support::TargetIsWindows() ? "image\\DATA.BIN" : "image/DATA.BIN");
    const std::string missing = "Can't open ../missing.d88: " + Reason(ENOENT, "File not found.");
    EXPECT_EQ(lines[7], Json({{"type", "image"}, {"path", "../missing.d88"}, {"error", missing}}));
    // Beside the catalogue, only the problems, and the summary of the run.
    EXPECT_EQ(result.err, "error: " + missing +
                              "\n2 images, 1 volume, 5 files written, 0 unchanged, 0 kept, 0 with "
                              "warnings, 1 error\n");

    // The folder of the image's files holds a folder under DATA.BIN's name.
    fs::remove_all(workDir / "image");
    fs::create_directories(workDir / "image" / "DATA.BIN");
    const std::vector<Json> refused = Lines(Run({"--json", "-x", imagePath.string()}).out);
    ASSERT_EQ(refused.size(), 7u);
    EXPECT_EQ(refused[2]["result"], "error");
    EXPECT_EQ(refused[2]["error"], "Can't create DATA.BIN: a folder of that name exists");
    EXPECT_FALSE(refused[2].contains("path"));
}

}  // namespace
