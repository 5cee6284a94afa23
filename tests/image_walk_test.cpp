// The walk's end record says why an image stopped, for every way it stops and for one that
// does not.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/image_walk.h"
#include "tests/support/d88_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tevidos_writer.h"
#include "tevidos/tevidos.h"

namespace {

using records::Stop;

// Keeps what the end of the last image said.
class EndOutlet final : public records::Outlet {
  public:
    // Copies the record so that it can be checked after the walk; a later image would overwrite
    // it.
    void ImageEnds(const std::string&, const records::ImageEnd& end) override { last = end; }

    records::ImageEnd last;
};

// Lets no volume's files go anywhere.
class Refusing final : public records::Destination {
  public:
    // Refuses whatever disk it is asked about, so a walk that finds a volume ends in kRefused with
    // none counted.
    std::optional<records::Refusal> Prepare(const records::Disk&, records::Place&) override {
        return records::Refusal{"no place for them", false, {}};
    }
    records::Outcome Put(const records::File&) override { return {}; }
};

// With disks empty the test writes a file of no bytes, which opens but holds no disk (kNoDisk);
// with noFile it writes nothing, so the path cannot be opened (kNotOpened).
struct StopCase {
    const char* name;
    std::vector<d88_writer::Disk> disks;  // none: an empty file
    records::WalkOptions options;
    bool refused;
    Stop stop;
    int volumes;
    bool noFile = false;  // no file at all at the image's path
};

records::WalkOptions EveryDisk() {
    records::WalkOptions options;
    options.everyDisk = true;
    return options;
}

// index counts from 0: OnlyDisk(1) asks an image of one disk for its second, which ends in
// kNoSuchDisk.
records::WalkOptions OnlyDisk(int index) {
    records::WalkOptions options;
    options.disk = index;
    return options;
}

records::WalkOptions DisksListed() {
    records::WalkOptions options;
    options.listDisks = true;
    return options;
}

const d88_writer::Disk kVolume = tevidos_writer::VolumeDisk({{"A", "BIN", {1, 2, 3}}});
const d88_writer::Disk kNoVolume = d88_writer::FormattedDisk(2);

class ImageWalkStop : public testing::TestWithParam<StopCase> {};

TEST_P(ImageWalkStop, IsTheReasonTheImageEnded) {
    const StopCase& asked = GetParam();
    test_support::TempDir folder;
    const std::string path = (folder / "image.d88").string();
    if (!asked.noFile) {
        test_support::WriteBytes(path, asked.disks.empty() ? test_support::Bytes()
                                                           : d88_writer::ImageBytes(asked.disks));
    }
    // The walk is handed bare pointers to these two buffers, so they have to outlive it and must
    // not be resized while it runs.
    std::vector<std::uint8_t> system(tevidos::kSystemAreaSize);
    std::vector<std::uint8_t> data(tevidos::kDataBufferSize);
    EndOutlet outlet;
    records::Nowhere nowhere;
    Refusing refusing;
    // The cast gives both branches one type: Refusing and Nowhere do not convert to each other, so
    // the conditional would not compile without it.
    records::Destination& destination =
        asked.refused ? static_cast<records::Destination&>(refusing) : nowhere;
    records::ImageWalk walk(asked.options, {system.data(), data.data()}, outlet, destination);
    const records::ExitStatus status = walk.Walk(path);
    EXPECT_EQ(outlet.last.stop, asked.stop);
    EXPECT_EQ(outlet.last.volumes, asked.volumes);
    // Checked both ways: a stop has to give kExitStopped, and an image that ran to its end must
    // not.
    EXPECT_EQ(status == records::kExitStopped, asked.stop != Stop::kNone);
}

// A disk without a volume is no stop while another disk holds one: kNoVolume then kVolume gives
// kNone and 1 volume. With none at all the reason depends on the number of disks, kNoVolume for
// one and kNoDiskHoldsVolume for two. The names use underscores because they become test names,
// which may not hold spaces.
INSTANTIATE_TEST_SUITE_P(
    Images, ImageWalkStop,
    testing::Values(
        StopCase{"volume_read", {kVolume}, {}, false, Stop::kNone, 1},
        StopCase{
            "second_of_several_read", {kNoVolume, kVolume}, EveryDisk(), false, Stop::kNone, 1},
        StopCase{"no_file", {}, {}, false, Stop::kNotOpened, 0, true},
        StopCase{"no_disk", {}, EveryDisk(), false, Stop::kNoDisk, 0},
        StopCase{"no_disk_to_list", {}, DisksListed(), false, Stop::kNoDisk, 0},
        StopCase{"disk_asked_missing", {kVolume}, OnlyDisk(1), false, Stop::kNoSuchDisk, 0},
        StopCase{"one_disk_without_volume", {kNoVolume}, EveryDisk(), false, Stop::kNoVolume, 0},
        StopCase{"several_without_volume",
                 {kNoVolume, kNoVolume},
                 EveryDisk(),
                 false,
                 Stop::kNoDiskHoldsVolume,
                 0},
        StopCase{"refused", {kNoVolume, kVolume}, EveryDisk(), true, Stop::kRefused, 0}),
    [](const testing::TestParamInfo<StopCase>& each) { return std::string(each.param.name); });

}  // namespace
