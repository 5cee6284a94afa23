// Writing D88 images beside the reader: a new disk laid out in the standard form, and the
// data of sectors written into an image's bytes where the reader finds them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "d88/d88.h"

namespace d88 {

// Writes sectors' data into the bytes of an image, which the reader was opened on (or on a
// copy of them): the sectors are those the reader finds, so that every header, ID and status
// and every byte outside the sectors written stays as it was.
class D88Writer {
  public:
    // The shape of a new disk: every track of both heads holds sectors 1 to sectorsPerTrack.
    struct Geometry {
        int tracks;  // track indexes 0 to tracks - 1 (cylinder × 2 + head)
        int sectorsPerTrack;
        int sizeCode;  // N: 128 << N data bytes in every sector
        std::uint8_t mediaType;
    };

    // The bytes of an image of one disk named name (at most 16 bytes kept) in the standard
    // form: the header and its track table, then every track's sectors in order, each with
    // its ID, the track's sector count, double density, status normal and zero data.
    static std::vector<std::uint8_t> NewDisk(std::string_view name, const Geometry& geometry);

    // Writes into image through reader, which has the disk to write selected.
    D88Writer(D88& reader, std::vector<std::uint8_t>& image) : disk(reader), bytes(image) {}

    // Puts length bytes into the data of the sector with ID (c, h, r, n) in track, unless it
    // holds them already, so that only the sectors whose bytes change are written; false,
    // writing nothing, when the sector is not there or holds fewer data bytes.
    bool WriteSector(int track, int c, int h, int r, int n, const std::uint8_t* data, int length);

  private:
    D88& disk;
    std::vector<std::uint8_t>& bytes;
};

}  // namespace d88
