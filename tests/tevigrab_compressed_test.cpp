// TEVIGRAB end to end, images compressed with gzip: read as the image they hold, whatever
// their name, from a file or a pipe, with the catalogue's checksums of the image unpacked;
// gzip data that does not unpack, or unpacks past what memory may hold, and no memory; the
// memory of a run over many of them bounded whatever its number of jobs.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/gzip_writer.h"
#include "tests/support/tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;
using gzip_writer::Gzipped;

using TevigrabCompressed = TevigrabTest;

// What a run of the same arguments does on an image and on the image compressed: the same,
// byte for byte, the files written included.
struct SameCase {
    const char* what;
    Bytes image;
    std::vector<std::string> arguments;  // after the image
};

void PrintTo(const SameCase& testCase, std::ostream* os) { *os << testCase.what; }

class CompressedImage : public TevigrabTest, public testing::WithParamInterface<SameCase> {
  protected:
    // The run on bytes under the image's name, and what it wrote.
    struct Seen {
        test_support::ProcessResult result;
        FileMap written;
    };
    Seen RunOnBytes(const Bytes& bytes) {
        fs::remove_all(workDir);
        fs::create_directory(workDir);
        Seen seen{RunOn(bytes, GetParam().arguments), {}};
        seen.written = Written();
        return seen;
    }
};

TEST_P(CompressedImage, ReadsAsTheImageItHolds) {
    const Seen plain = RunOnBytes(GetParam().image);
    const Seen compressed = RunOnBytes(Gzipped(GetParam().image));
    EXPECT_EQ(compressed.result.out, plain.result.out);
    EXPECT_EQ(compressed.result.err, plain.result.err);
    EXPECT_EQ(compressed.result.exitStatus, plain.result.exitStatus);
    EXPECT_EQ(compressed.written, plain.written);
    // The run did what it was asked to, not nothing.
    EXPECT_NE(plain.result.out, kBanner);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

INSTANTIATE_TEST_SUITE_P(
    Images, CompressedImage,
    testing::Values(
        SameCase{
            "volume extracted", d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}), {}},
        SameCase{"volume listed with an extension",
                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}),
                 {"-l", "BIN"}},
        SameCase{"second disk",
                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles),
                                         tevidos_writer::VolumeDisk(kSecondDisk)}),
                 {"-d", "1"}},
        SameCase{"disks listed",
                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles),
                                         d88_writer::FormattedDisk(2)}),
                 {"--disks"}},
        SameCase{"catalogue",
                 d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}),
                 {"--json", "-l"}},
        SameCase{"disk of no volume", d88_writer::ImageBytes({d88_writer::FormattedDisk(2)}), {}},
        SameCase{"no D88 image inside", Text("just a text file\n"), {}},
        SameCase{"no D88 image inside, checked", Text("just a text file\n"), {"-t"}},
        SameCase{"nothing inside", {}, {"-l"}}),
    test_support::ByWhat());

// From a pipe too.
TEST_F(TevigrabCompressed, ImageThroughAPipeIsUnpacked) {
    test_support::WriteBytes(imagePath,
                             Gzipped(d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)})));
    test_support::RunOptions piped;
    piped.inputThroughPipe = imagePath.string();
    const auto result = Run({"-"}, piped);
    EXPECT_EQ(result.out, kBanner + "\n" + kFirstListing + kComplete);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(FirstDiskFiles("")));
}

// Every image given to -x, compressed or not, into a folder of its own named after it.
TEST_F(TevigrabCompressed, EachImageOfACollectionIsUnpacked) {
    const Bytes image = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
    const Bytes packed = Gzipped(image);
    test_support::WriteBytes(workDir / "a.d88.gz", packed);
    test_support::WriteBytes(workDir / "b.d88", image);
    const auto result = Run({"-x", "-C", "out", "a.d88.gz", "b.d88"});
    const std::string out = test_support::TargetIsWindows() ? "out\\" : "out/";
    EXPECT_EQ(result.out, kBanner + "\nExtracting a.d88.gz into " + out + "a\n" + kFirstListing +
                              kComplete + "\nExtracting b.d88 into " + out + "b\n" + kFirstListing +
                              kComplete +
                              "\n2 images, 2 volumes, 10 files written, 0 unchanged, 0 kept, 0 "
                              "with warnings, 0 errors\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(With(With(FirstDiskFiles("out/a/"), FirstDiskFiles("out/b/")),
                                     {{"a.d88.gz", packed}, {"b.d88", image}})));
}

// Gzip data that does not unpack whole is no image: the run says so, and writes nothing.
TEST_F(TevigrabCompressed, DamagedDataIsAnImageThatCannotBeOpened) {
    Bytes packed = Gzipped(d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)}));
    packed.resize(packed.size() / 2);
    const auto result = RunOn(packed);
    EXPECT_EQ(result.out, kBanner + "error: Can't open " + imagePath.string() +
                              ": its gzip data is damaged or cut short\n");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(Written().empty());
}

// Bytes after the gzip data that begin no member are left aside with a warning, as zcat
// leaves them, and the image is read; in every mode, and -t counts the warning.
TEST_F(TevigrabCompressed, BytesAfterTheDataAreLeftAsideWithAWarning) {
    const Bytes image = d88_writer::ImageBytes({tevidos_writer::VolumeDisk(kFiles)});
    Bytes packed = Gzipped(image);
    for (const char c : std::string("\x1Fjunk")) packed.push_back(static_cast<std::uint8_t>(c));
    const std::string warning =
        "warning: " + imagePath.string() +
        ": what follows its gzip data is no gzip data, and was left aside\n";
    const auto extracted = RunOn(packed);
    EXPECT_EQ(extracted.out, kBanner + "\n" + warning + kFirstListing + kComplete);
    EXPECT_EQ(extracted.exitStatus, 0);
    EXPECT_EQ(Written(), Stored(FirstDiskFiles("")));

    const auto checked = RunOn(packed, {"-t"});
    EXPECT_EQ(checked.out, kBanner + warning +
                               "1 image, 1 volume, 5 files checked, 0 with warnings, 0 errors\n");
    EXPECT_EQ(checked.exitStatus, 1);

    const auto catalogue = RunOn(packed, {"--json", "-l"});
    EXPECT_NE(catalogue.out.find(
                  R"("warning":"what follows its gzip data is no gzip data, and was left aside")"),
              std::string::npos);
    EXPECT_EQ(catalogue.exitStatus, 0);
}

// Unpacked, an image is held in memory whole, as one from a pipe: at most 128 MiB.
TEST_F(TevigrabCompressed, ImageUnpackedPast128MiBIsRefused) {
    const auto result = RunOn(Gzipped(Bytes(128 * 1024 * 1024 + 1, 0)), {"-l"});
    EXPECT_EQ(result.out, kBanner + "error: " + imagePath.string() +
                              ": an image compressed with gzip may be at most 128 MiB unpacked\n");
    EXPECT_EQ(result.exitStatus, 2);
}

// Images unpacked by many jobs at once take their memory from the run's budget, so that
// the jobs do not multiply it: sixteen images that each unpack to the limit, read by sixteen
// jobs, would take 2 GiB; the run holds four of them at most.
TEST_F(TevigrabCompressed, ManyJobsShareTheMemoryForImages) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "wine's memory is not the program's";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps memory given back";
#endif
    constexpr std::size_t kLimit = 128 * 1024 * 1024;
    const Bytes packed = Gzipped(Bytes(kLimit + 1, 0));
    const fs::path folder = workDir / "bombs";
    fs::create_directory(folder);
    for (int image = 0; image < 16; ++image) {
        test_support::WriteBytes(folder / ("b" + std::to_string(image) + ".d88.gz"), packed);
    }
    const auto result = Run({"-t", "-x", "--jobs", "16", "bombs"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.out.find("16 images, 0 volumes, 0 files checked, 0 with warnings, 16 errors"),
              std::string::npos);
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    const auto peak = static_cast<std::size_t>(children.ru_maxrss) * 1024;  // KiB on Linux
    EXPECT_LT(peak, 4 * kLimit + 64 * 1024 * 1024);
}

// No memory to hold an image, from a pipe or unpacked: an error line and status 2, not an
// abort.
TEST_F(TevigrabCompressed, NoMemoryForAnImageIsAnError) {
    if (test_support::TargetIsWindows()) GTEST_SKIP() << "wine maps far more than the program";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps far more than the program";
#endif
    test_support::RunOptions little;
    little.addressSpaceLimit = 48L * 1024 * 1024;
    const Bytes large(100 * 1024 * 1024, 0);
    const auto unpacked = RunOn(Gzipped(large), {"-l"}, little);
    EXPECT_EQ(unpacked.out,
              kBanner + "error: Can't open " + imagePath.string() + ": Cannot allocate memory\n");
    EXPECT_EQ(unpacked.exitStatus, 2);

    test_support::WriteBytes(imagePath, large);
    little.inputThroughPipe = imagePath.string();
    const auto piped = Run({"-l", "-"}, little);
    EXPECT_EQ(piped.out, kBanner + "error: Can't open -: Cannot allocate memory\n");
    EXPECT_EQ(piped.exitStatus, 2);
}

}  // namespace
