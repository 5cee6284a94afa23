// Images compressed with gzip (games.d88.gz), unpacked into memory whole, as zcat unpacks
// them: every member of the file, one after another, and after the last, zeros ignored and
// other bytes that begin no member left aside (zcat warns of those).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "d88/memory_image.h"

namespace d88 {

// True when the bytes (count of them, from the file's start) begin as gzip data does: its
// signature 1Fh 8Bh and the deflate method 08h.
bool LooksGzipped(const std::uint8_t* start, std::size_t count);

// Reads up to count compressed bytes from offset on into bytes; returns how many there were.
using ReadCompressed =
    std::function<std::size_t(std::int64_t offset, std::uint8_t* bytes, std::size_t count)>;

// What came of unpacking.
enum class Unpacked {
    kWhole,  // every member unpacked, and nothing but zeros after the last
    // Every member unpacked; bytes after the last that begin no member, and are not all
    // zeros, were left aside.
    kBytesLeftAside,
    kTooLong,   // more than the limit: the bytes hold the limit and one more
    kDamaged,   // the data does not unpack, or ends inside a member
    kNoMemory,  // no memory for the unpacked bytes
};

// Unpacks the gzip data read delivers into image, at most limit bytes and one more.
Unpacked UnpackGzip(const ReadCompressed& read, MemoryImage& image, std::size_t limit);

// What follows a member that ends before offset, as zcat tells it: another member (or the
// start of one, cut short), nothing but zeros, or other bytes.
enum class AfterMember { kMember, kZerosOnly, kOtherBytes };
AfterMember WhatFollows(const ReadCompressed& read, std::int64_t offset);

}  // namespace d88
