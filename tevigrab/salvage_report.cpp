// The warnings of a run on a damaged image, each one line of the report.
#include "salvage_report.h"

#include <cstdio>
#include <vector>

#include "report.h"

namespace {

// The statuses as the warnings show them: two upper-case hexadecimal digits each.
std::string StatusList(const std::vector<std::uint8_t>& statuses) {
    // Statuses 0Ah and B0h give "0A, B0"; no statuses give an empty string.
    std::string list;
    for (const std::uint8_t status : statuses) {
        // Room for two digits and the terminating zero; a byte never needs more.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", status);
        list += (list.empty() ? "" : ", ") + std::string(digits);
    }
    return list;
}

}  // namespace

// Unread bytes are counted against the entry's full size, so those past the range's end count too:
// a size of 1000 with a range of 800, all of it read, gives 200 unread and 800 written.
FileDoubts DoubtsOf(const tevidos::DirEntry& entry, const tevidos::AreaCoverage& dataRead) {
    const tevidos::BufferRange range = tevidos::FileRange(entry);
    return {entry.size - dataRead.BytesRead(range.begin, range.end), range.end - range.begin,
            dataRead.DamageIn(range.begin, range.end)};
}

bool WarnOfDoubts(const std::string& name, NameEncoding encoding, const tevidos::DirEntry& entry,
                  const FileDoubts& doubts) {
    const std::string size = std::to_string(entry.size);
    if (doubts.unread > 0) {
        const std::string unread =
            ": " + std::to_string(doubts.unread) + " of " + size + " bytes could not be read";
        // The unread total joins gaps inside the range with bytes past its end; for a file cut
        // short only the cut is told, even if there are gaps before it.
        report::FileWarning(name, encoding,
                            doubts.written < entry.size
                                ? unread + ", the file is cut short after " +
                                      std::to_string(doubts.written) +
                                      " bytes at the end of the data buffer"
                                : unread + " and are written as zeros");
    }
    // Damaged bytes are counted apart from unread ones, so one file can get both warnings.
    if (doubts.damage.bytes > 0) {
        report::FileWarning(name, encoding,
                            ": " + std::to_string(doubts.damage.bytes) + " of " + size +
                                " bytes come from sectors the image marks as damaged (status " +
                                StatusList(doubts.damage.statuses) + ")");
    }
    return doubts.unread == 0 && doubts.damage.bytes == 0;
}

bool WarnIfDirectoryIncomplete(const tevidos::Directory& directory) {
    if (directory.complete) return true;
    // Records count from one here: after 12 entries, the warning names record 13.
    report::Warning("the directory is incomplete: record " +
                    std::to_string(directory.entries.size() + 1) + " could not be read");
    return false;
}

bool WarnIfDirectoryDamaged(const tevidos::Directory& directory,
                            const tevidos::AreaCoverage& systemRead) {
    // Only the bytes the directory used are asked about; damage further on in the system area
    // gives no warning.
    const tevidos::Damage damage = systemRead.DamageIn(0, directory.bytesUsed);
    if (damage.bytes == 0) return true;
    report::Warning("the directory comes from sectors the image marks as damaged (status " +
                    StatusList(damage.statuses) + ")");
    return false;
}
