// Fuzzes the image editor: any SystemArea (the directory records above all) on a disk laid
// out by the test image writer, changed as the command changes it (a file added or added
// unless kept, every file deleted, the first renamed); every change made must keep the image's
// size and every byte outside the volume's sectors, and read back as planned.
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88.h"
#include "fuzz/fuzz_support.h"
#include "records/image_edit.h"
#include "tests/support/tevidos_writer.h"
#include "tevidos/tevidos.h"

namespace {

using fuzz_support::Require;

// The file offsets of the data of the volume's sectors in disk's image: those a change may
// write.
std::vector<bool> VolumeBytes(d88::D88& disk, std::size_t imageSize) {
    std::vector<bool> inVolume(imageSize, false);
    disk.SetSectorRange(tevidos::kFirstSector, tevidos::kLastSector);
    const auto mark = [&](tevidos::SectorAddress start, std::size_t sectors) {
        d88::D88::SectorPlace place{start.track, start.c, start.h, start.r};
        for (std::size_t i = 0; i < sectors; ++i, place = disk.NextSector(place)) {
            const auto sector =
                disk.FindSector(place.track, place.c, place.h, place.r, tevidos::kSizeCode);
            if (!sector) continue;
            for (int at = 0; at < sector->length; ++at) {
                const auto offset = static_cast<std::size_t>(sector->at + at);
                if (offset < imageSize) inVolume[offset] = true;
            }
        }
    };
    mark(tevidos::kSystemAreaStart, tevidos::kSystemAreaSize / tevidos::kSectorSize);
    mark(tevidos::kDataAreaStart, tevidos::kDataAreaSize / tevidos::kSectorSize);
    return inVolume;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the change; the rest is the start of the SystemArea, after the
    // signature, the rest of it zero.
    std::vector<std::uint8_t> system(tevidos::kSystemAreaSize, 0);
    std::copy(tevidos::kSignature.begin(), tevidos::kSignature.end(), system.begin());
    const std::size_t given = std::min(size - 1, system.size() - tevidos::kSignature.size());
    std::copy(data + 1, data + 1 + given, system.begin() + tevidos::kSignature.size());
    const std::vector<std::uint8_t> image = d88_writer::ImageBytes(
        {tevidos_writer::VolumeDisk(system, tevidos_writer::Pattern(tevidos::kDataAreaSize, 5))});

    records::image_edit::Request request;
    switch (data[0] % 4) {
        case 0:
            request.kind = records::image_edit::Kind::kAppend;
            request.files = {{"FUZZ.BIN", tevidos_writer::Pattern(data[0] * 97u, 9)}};
            break;
        case 1:
            request.kind = records::image_edit::Kind::kAppend;
            request.keepOld = true;
            request.files = {{"A.B", {1, 2, 3}}, {"a.b", {4}}};
            break;
        case 2:
            request.kind = records::image_edit::Kind::kDelete;
            request.patterns = {"*"};
            break;
        default:
            request.kind = records::image_edit::Kind::kRename;
            request.names = {"*", "NEW.NAM"};
            break;
    }
    // As the command reads the image it changes: where its bytes lie.
    d88::D88 disk;
    disk.OpenInPlace(image);
    const records::image_edit::Edit edit =
        records::image_edit::Change("fuzz.d88", disk, image, request);
    if (edit.refusal) return 0;
    Require(edit.plan.image.size() == image.size(), "a change keeps the image's size");
    const std::vector<bool> inVolume = VolumeBytes(disk, image.size());
    for (std::size_t at = 0; at < image.size(); ++at) {
        if (edit.plan.image[at] != image[at]) {
            Require(inVolume[at], "a change writes only the data of the volume's sectors");
        }
    }
    Require(edit.changed || edit.plan.image == image, "an image no change was made to is the same");
    Require(records::image_edit::ReadsBackAsPlanned(edit.plan),
            "a change made reads back as planned");
    return 0;
}
