// The rules that keep names from the disk inside the output directory and away from the
// terminal's controls.
#include "tevidos/file_name.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "common/ascii_case.h"
#include "common/control_bytes.h"

namespace tevidos {

namespace {

// What a plain name never holds: a control byte, a separator or a drive's colon.
bool IsNoPlainCharacter(char c) {
    return common::IsControlByte(c) || c == '/' || c == '\\' || c == ':';
}

bool IsShiftJisFirstByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsShiftJisSecondByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace

bool NamesWindowsDevice(std::string_view name) {
    const std::string_view stem = name.substr(0, name.find('.'));
    static constexpr std::array<std::string_view, 24> kDevices = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3",   "COM4",
        "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",
        "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};
    const auto sameLetters = [](std::string_view text, std::string_view device) {
        return std::equal(text.begin(), text.end(), device.begin(), device.end(),
                          [](char a, char b) { return common::ascii::Upper(a) == b; });
    };
    if (std::any_of(kDevices.begin(), kDevices.end(),
                    [&](std::string_view device) { return sameLetters(stem, device); })) {
        return true;
    }
    // COM and LPT with a superscript 1, 2 or 3 are ports too: B9h, B2h, B3h in the ANSI code
    // page a stored name is read in, the same characters in UTF-8 in a decoded name.
    static constexpr std::array<std::string_view, 6> kSuperscripts = {
        "\xB9", "\xB2", "\xB3", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    const std::string_view port = stem.substr(0, 3);
    return stem.size() > 3 && (sameLetters(port, "COM") || sameLetters(port, "LPT")) &&
           std::find(kSuperscripts.begin(), kSuperscripts.end(), stem.substr(3)) !=
               kSuperscripts.end();
}

std::string ControlFreeText(std::string text) {
    return WithoutC1Controls(common::WithoutControlBytes(std::move(text)));
}

std::string WithoutC1Controls(std::string text) {
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        const auto second = static_cast<unsigned char>(text[at + 1]);
        if (text[at] == '\xC2' && second >= 0x80 && second <= 0x9F) {
            text[at] = '_';
            text[++at] = '_';
        }
    }
    return text;
}

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

std::string UndottedName(std::string name) {
    if (IsDotName(name)) std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

std::string PlainFileName(std::string name) {
    std::replace_if(name.begin(), name.end(), IsNoPlainCharacter, '_');
    return name;
}

std::string ShiftJisFileName(std::string name) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (IsShiftJisFirstByte(name[at]) && at + 1 < name.size() &&
            IsShiftJisSecondByte(name[at + 1])) {
            // No second byte is a control byte, '/' or ':'.
            ++at;
        } else if (IsNoPlainCharacter(name[at])) {
            name[at] = '_';
        }
    }
    return name;
}

std::string WindowsFileName(std::string name) {
    name = PlainFileName(std::move(name));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return std::strchr("<>\"|?*", c) != nullptr; }, '_');
    if (NamesWindowsDevice(name)) name.insert(0, 1, '_');
    return name;
}

}  // namespace tevidos
