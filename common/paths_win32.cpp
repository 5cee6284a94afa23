// Paths on Windows: folders are separated by '\' (the first of them) or '/', and a drive
// letter's colon ends the folders too ("C:games.d88"; "C:" alone is the current folder of
// drive C).
#include "common/paths_win32.h"

#include <windows.h>

#include <vector>

#include "common/paths.h"
#include "common/win32_text.h"

namespace common {

std::string_view PathSeparators() { return "\\/:"; }

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool HasDrive(const std::wstring& path) { return path.size() >= 2 && path[1] == L':'; }

bool IsUnc(const std::wstring& path) {
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// The folder the system says a path such as "", "C:" or "." stands for, as it writes it.
std::wstring FullPathOf(const wchar_t* path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path, static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// Where a full path's names begin: after "C:" or after "\\server\share".
std::size_t RootEnd(const std::wstring& full) {
    if (!IsUnc(full)) return HasDrive(full) ? 2 : 0;
    std::size_t end = 2;
    for (int name = 0; name < 2; ++name) {
        while (end < full.size() && !IsSeparator(full[end])) ++end;
        if (name == 0 && end < full.size()) ++end;
    }
    return end;
}

// The path made full: joined to the current folder (of its drive, for "C:games.d88"), or
// for "\games.d88" to the current folder's root.
std::wstring FullPath(const std::wstring& path) {
    if (IsUnc(path)) return path;
    if (HasDrive(path)) {
        if (path.size() > 2 && IsSeparator(path[2])) return path;
        return FullPathOf(path.substr(0, 2).c_str()) + L'\\' + path.substr(2);
    }
    const std::wstring current = FullPathOf(L".");
    if (!path.empty() && IsSeparator(path[0])) return current.substr(0, RootEnd(current)) + path;
    return current + L'\\' + path;
}

}  // namespace

std::wstring LiteralPath(const std::string& path) {
    const std::wstring wide = win32_text::Widen(path);
    if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) {
        return wide;
    }
    const std::wstring full = FullPath(wide);
    const std::size_t rootEnd = RootEnd(full);
    std::wstring literal = IsUnc(full) ? L"\\\\?\\UNC\\" + full.substr(2, rootEnd - 2)
                                       : L"\\\\?\\" + full.substr(0, rootEnd);
    for (wchar_t& c : literal) c = IsSeparator(c) ? L'\\' : c;
    // The names after the root, "." and ".." taken out as Windows takes them out.
    std::vector<std::wstring> names;
    std::size_t start = rootEnd;
    while (start < full.size()) {
        std::size_t end = start;
        while (end < full.size() && !IsSeparator(full[end])) ++end;
        const std::wstring name = full.substr(start, end - start);
        if (name == L"..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != L".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    if (names.empty()) return literal + L'\\';
    for (const std::wstring& name : names) literal += L'\\' + name;
    return literal;
}

}  // namespace common
