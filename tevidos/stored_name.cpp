// Host names made into record names, refused with the reason wherever reading the record
// would give another name back.
#include "tevidos/stored_name.h"

#include <algorithm>

#include "common/ascii_case.h"
#include "common/utf8.h"
#include "d88/d88.h"
#include "tevidos/shift_jis.h"

namespace tevidos {
namespace {

// Why name cannot stand in a record whatever the encoding; empty when it can.
std::string ForbiddenByte(std::string_view name) {
    // This runs on the UTF-8 text, before any encoding: in code page 932 the second byte of a
    // character can be 5Ch, which a test of the stored bytes would take for a backslash.
    for (const char byte : name) {
        // Bytes from 80h up pass, being parts of UTF-8 characters; as plain char, which may be
        // signed, they could be negative and count as below 20h.
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) return "holds a control character";
        // The reader drops spaces wherever they stand, so "A B" would come back as "AB".
        if (byte == ' ') return "holds a space, which the record pads names with";
        if (byte == '/' || byte == '\\' || byte == ':') {
            return std::string("holds '") + byte + "', which no name from the disk keeps";
        }
    }
    return {};
}

// The bytes text is stored as in encoding, or why it cannot be (problem set).
std::string Encoded(std::string_view text, NameEncoding encoding, std::string& problem) {
    if (encoding == NameEncoding::kStored) {
        const bool ascii = std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) problem = "holds characters outside ASCII; -j stores them in Shift_JIS";
        return std::string(text);
    }
    const shift_jis::Encoded encoded = shift_jis::FromUtf8(text);
    if (!encoded.unencodable.empty()) {
        // What FromUtf8 could not encode may be no character at all; only a valid one is quoted in
        // the message.
        const bool valid = common::utf8::Read(encoded.unencodable, 0).valid;
        problem = valid ? "holds " + encoded.unencodable + ", which code page 932 lacks"
                        : "is not valid UTF-8";
    }
    return encoded.bytes;
}

template <std::size_t kLength>
void Pad(std::array<std::uint8_t, kLength>& field, const std::string& bytes) {
    // Spaces go in first, so whatever the copy leaves is padding: "AB" in the name field becomes
    // AB and six spaces.
    field.fill(' ');
    // The lengths are checked before; the bound keeps the copy within the field all the same.
    std::copy_n(bytes.begin(), std::min(bytes.size(), kLength), field.begin());
}

}  // namespace

std::string StoredName::Listed(NameEncoding encoding) const {
    return ListedName(name.data(), extension.data(), encoding);
}

NameStored StoreName(std::string_view name, NameEncoding encoding) {
    if (name.empty()) return {std::nullopt, "is empty"};
    if (std::string problem = ForbiddenByte(name); !problem.empty()) return {std::nullopt, problem};
    // Without a dot rfind gives npos, and substr(0, npos) is the whole name: "README" gets an
    // empty extension, as "README." does.
    const std::size_t dot = name.rfind('.');
    const std::string_view namePart = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (namePart.empty()) return {std::nullopt, "has no name before its dot"};
    // "A.B.C" splits into "A.B" and "C" and is refused here, as is "..", whose name part is ".".
    if (namePart.find('.') != std::string_view::npos) {
        return {std::nullopt, "has a dot in its name part; only the one before the extension"};
    }
    std::string problem;
    const std::string storedName = Encoded(namePart, encoding, problem);
    // The extension is encoded only once the name part has succeeded, so problem keeps the first
    // reason found.
    const std::string storedExtension =
        problem.empty() ? Encoded(extension, encoding, problem) : std::string();
    if (!problem.empty()) return {std::nullopt, problem};
    // Lengths count encoded bytes, not characters: four kanji of three bytes each in UTF-8 take 8
    // bytes in code page 932 and just fit.
    if (storedName.size() > kNameLength || storedExtension.size() > kExtensionLength) {
        return {std::nullopt, "is too long: " + std::to_string(storedName.size()) + " + " +
                                  std::to_string(storedExtension.size()) +
                                  " bytes, where a disk holds 8 for the name and 3 for the "
                                  "extension"};
    }
    StoredName stored;
    Pad(stored.name, storedName);
    Pad(stored.extension, storedExtension);
    return {stored, {}};
}

DiskNameStored StoreDiskName(std::string_view name, NameEncoding encoding) {
    // Unlike a file's name, a disk's may hold spaces, dots and slashes; its length is tested only
    // after encoding.
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        const auto value = static_cast<unsigned char>(c);
        return value < 0x20 || value == 0x7F;
    });
    if (control) return {std::nullopt, "holds a control character"};
    std::string problem;
    std::string stored = Encoded(name, encoding, problem);
    if (!problem.empty()) return {std::nullopt, problem};
    // The writer would cut a longer name, perhaps inside a character.
    constexpr auto kLength = static_cast<std::size_t>(d88::D88::kDiskNameLength);
    if (stored.size() > kLength) {
        return {std::nullopt, "is too long: " + std::to_string(stored.size()) +
                                  " bytes, where a disk header holds " + std::to_string(kLength)};
    }
    return {std::move(stored), {}};
}

// The padding takes part in the comparison, so GAME and GAMES differ at the fifth byte, a space
// against an S. Both fields have fixed lengths, so neither range can run past the other.
bool SameName(const StoredName& one, const StoredName& other) {
    const auto same = [](std::uint8_t a, std::uint8_t b) {
        return common::ascii::Upper(static_cast<char>(a)) ==
               common::ascii::Upper(static_cast<char>(b));
    };
    return std::equal(one.name.begin(), one.name.end(), other.name.begin(), same) &&
           std::equal(one.extension.begin(), one.extension.end(), other.extension.begin(), same);
}

}  // namespace tevidos
