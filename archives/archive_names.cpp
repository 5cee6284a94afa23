// Archive and member names.
#include "archives/archive_names.h"

#include "common/ascii_case.h"
#include "common/paths.h"
#include "common/utf8.h"
#include "records/image_names.h"
#include "tevidos/file_name.h"
#include "tevidos/shift_jis.h"

namespace archives {
namespace {

// The archive extensions, those of two parts first, so that games.tar.gz is games.
constexpr std::string_view kExtensions[] = {".tar.gz", ".tar.bz2", ".tar.xz", ".zip", ".7z",
                                            ".lzh",    ".lha",     ".rar",    ".cab", ".tar",
                                            ".tgz",    ".tbz2",    ".txz"};

// The length of name's archive extension; 0 when it has none.
std::size_t ExtensionLength(std::string_view name) {
    for (const std::string_view extension : kExtensions) {
        if (common::ascii::EndsWith(name, extension)) return extension.size();
    }
    return 0;
}

// One character that does not decode rules out the whole text; an empty text passes.
bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const common::utf8::Character character = common::utf8::Read(text, at);
        if (!character.valid) return false;
        at += character.length;
    }
    return true;
}

}  // namespace

bool IsArchiveName(std::string_view name) { return ExtensionLength(name) > 0; }

std::string ArchiveFolderName(const std::string& archivePath) {
    // Only the last name of the path counts, so the folders the archive lies in add nothing.
    const std::string name = archivePath.substr(common::NameStart(archivePath));
    const std::size_t extension = ExtensionLength(name);
    std::string stem = name.substr(0, name.size() - extension);
    // "games.tar.gz" less its 7 characters gives "games". ".zip" leaves an empty stem and becomes
    // ".zip.files"; a name without an extension would leave the stem equal to the archive's own
    // name, so it gets ".files" too.
    if (extension > 0 && !stem.empty() && tevidos::HoldsAsNamed(stem)) return stem;
    std::string whole = name + ".files";
    // A device name stays one whatever follows its dot.
    if (!tevidos::HoldsAsNamed(whole)) whole.insert(0, 1, '_');
    return whole;
}

std::string MemberText(std::string_view storedName) {
    if (IsValidUtf8(storedName)) return std::string(storedName);
    return tevidos::shift_jis::ToUtf8(storedName);
}

// Splits text already decoded by MemberText: in code page 932 the second byte of a character can
// be 0x5C, which would pass for a backslash in the stored bytes.
std::vector<std::string> MemberNames(const std::string& memberText) {
    std::vector<std::string> names;
    std::string name;
    // Runs one step past the end, so that the last name is added by the same branch as those
    // before a separator.
    for (std::size_t at = 0; at <= memberText.size(); ++at) {
        if (at < memberText.size() && memberText[at] != '/' && memberText[at] != '\\') {
            name += memberText[at];
            continue;
        }
        // "./a//b/" gives "a" and "b"; ".." stays, for SafeMemberName to change. A path of
        // separators alone gives no names, and ArchiveCursor::Next passes over such a member.
        if (!name.empty() && name != ".") names.push_back(name);
        name.clear();
    }
    return names;
}

std::string SafeMemberName(const std::string& name) {
    std::string safe = tevidos::SafeFileName(name, tevidos::NameEncoding::kShiftJis);
    if (tevidos::HoldsAsNamed(safe)) return safe;
    safe += ".files";
    // Tested again because the suffix does not cure every name, as with a device name.
    if (!tevidos::HoldsAsNamed(safe)) safe.insert(0, 1, '_');
    return safe;
}

}  // namespace archives
