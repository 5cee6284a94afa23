// Output files on Windows: names from the disk are in the system's ANSI code page, or
// UTF-8 when decoded from Shift_JIS; the directory the user named may hold any Unicode
// character.
#include <windows.h>

#include "output_files.h"
#include "win32_text.h"

namespace output_files {
namespace {

// The system's name for a name from the disk: stored bytes are text in the ANSI code
// page, decoded names UTF-8.
std::wstring WideName(const std::string& name, NameEncoding encoding) {
    if (encoding == NameEncoding::kShiftJis) return win32_text::Widen(name);
    if (name.empty()) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
    return wide;
}

}  // namespace

bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32_text::Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

File Create(const std::string& directory, const std::string& name, NameEncoding encoding) {
    const std::wstring wideName = WideName(name, encoding);
    const std::wstring path =
        directory.empty() ? wideName : win32_text::Widen(directory) + L'\\' + wideName;
    return File(_wfopen(path.c_str(), L"wb"));
}

}  // namespace output_files
