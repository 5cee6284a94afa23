// What tells gzip data, and what follows a member, on every system.
#include "d88/gzip_image.h"

#include <algorithm>

namespace d88 {

namespace {

constexpr std::uint8_t kMagic[] = {0x1F, 0x8B};

}  // namespace

bool LooksGzipped(const std::uint8_t* start, std::size_t count) {
    return count >= 3 && start[0] == kMagic[0] && start[1] == kMagic[1] && start[2] == 0x08;
}

AfterMember WhatFollows(const ReadCompressed& read, std::int64_t offset) {
    std::uint8_t bytes[4096];
    std::size_t got = 0;
    for (std::size_t part = 1; part > 0 && got < sizeof kMagic; got += part) {
        part = read(offset + static_cast<std::int64_t>(got), bytes + got, sizeof kMagic - got);
    }
    if (got > 0 && std::equal(bytes, bytes + got, kMagic)) return AfterMember::kMember;
    // zcat passes over zeros that end the file without a word (tape blocks padded), and
    // warns of anything else.
    for (std::size_t part = got; part > 0; part = read(offset, bytes, sizeof bytes)) {
        if (std::any_of(bytes, bytes + part, [](std::uint8_t byte) { return byte != 0; })) {
            return AfterMember::kOtherBytes;
        }
        offset += static_cast<std::int64_t>(part);
    }
    return AfterMember::kZerosOnly;
}

}  // namespace d88
