// The warnings of a run on a damaged image, each one line on standard output.
#include "salvage_report.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "console.h"

namespace {

// Begins the warning line about the file written under name, read in encoding.
void StartFileWarning(const std::string& name, NameEncoding encoding) {
    std::printf("warning: ");
    console::PrintName(name, encoding);
    std::printf(": ");
}

// Tells what part of a file could not be read from the disk, if any. True when every
// byte of the file came from the disk.
bool WarnIfIncomplete(const std::string& name, NameEncoding encoding,
                      const tevidos::DirEntry& entry, const tevidos::AreaCoverage& dataRead) {
    const tevidos::BufferRange range = tevidos::FileRange(entry);
    const std::uint64_t missing = entry.size - dataRead.BytesRead(range.begin, range.end);
    if (missing == 0) return true;
    const std::uint64_t written = range.end - range.begin;
    StartFileWarning(name, encoding);
    std::printf("%llu of %lu bytes could not be read", static_cast<unsigned long long>(missing),
                static_cast<unsigned long>(entry.size));
    if (written < entry.size) {
        std::printf(", the file is cut short after %llu bytes at the end of the data buffer\n",
                    static_cast<unsigned long long>(written));
    } else {
        std::printf(" and are written as zeros\n");
    }
    return false;
}

// The statuses as the warnings show them: two upper-case hexadecimal digits each.
std::string StatusList(const std::vector<std::uint8_t>& statuses) {
    std::string list;
    for (const std::uint8_t status : statuses) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", status);
        list += (list.empty() ? "" : ", ") + std::string(digits);
    }
    return list;
}

// Tells how many bytes of a file came from sectors the image marks as damaged, if any.
// True when none did.
bool WarnIfDamaged(const std::string& name, NameEncoding encoding, const tevidos::DirEntry& entry,
                   const tevidos::AreaCoverage& dataRead) {
    const tevidos::BufferRange range = tevidos::FileRange(entry);
    const tevidos::Damage damage = dataRead.DamageIn(range.begin, range.end);
    if (damage.bytes == 0) return true;
    StartFileWarning(name, encoding);
    std::printf("%llu of %lu bytes come from sectors the image marks as damaged (status %s)\n",
                static_cast<unsigned long long>(damage.bytes),
                static_cast<unsigned long>(entry.size), StatusList(damage.statuses).c_str());
    return false;
}

}  // namespace

bool WarnOfDoubtfulBytes(const std::string& name, NameEncoding encoding,
                         const tevidos::DirEntry& entry, const tevidos::AreaCoverage& dataRead) {
    const bool whole = WarnIfIncomplete(name, encoding, entry, dataRead);
    return WarnIfDamaged(name, encoding, entry, dataRead) && whole;
}

bool WarnIfDirectoryIncomplete(const tevidos::Directory& directory) {
    if (directory.complete) return true;
    std::printf("warning: the directory is incomplete: record %zu could not be read\n",
                directory.entries.size() + 1);
    return false;
}

bool WarnIfDirectoryDamaged(const tevidos::Directory& directory,
                            const tevidos::AreaCoverage& systemRead) {
    const tevidos::Damage damage = systemRead.DamageIn(0, directory.bytesUsed);
    if (damage.bytes == 0) return true;
    std::printf(
        "warning: the directory comes from sectors the image marks as damaged (status %s)\n",
        StatusList(damage.statuses).c_str());
    return false;
}
