// The rules that keep names from the disk inside the output directory and away from the
// terminal's controls.
#include "file_name.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

bool NamesWindowsDevice(std::string_view name) {
    const std::string_view stem = name.substr(0, name.find('.'));
    static constexpr std::array<std::string_view, 22> kDevices = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    const auto sameLetters = [stem](std::string_view device) {
        return std::equal(
            stem.begin(), stem.end(), device.begin(), device.end(), [](char a, char b) {
                return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
            });
    };
    return std::any_of(kDevices.begin(), kDevices.end(), sameLetters);
}

std::string ControlFreeText(std::string text) {
    std::replace_if(
        text.begin(), text.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '_');
    return text;
}

std::string PlainFileName(std::string name) {
    name = ControlFreeText(std::move(name));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '_');
    return name;
}

std::string WindowsFileName(std::string name) {
    name = PlainFileName(std::move(name));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return std::strchr("<>\"|?*", c) != nullptr; }, '_');
    if (NamesWindowsDevice(name)) name.insert(0, 1, '_');
    return name;
}
