// Stored names on Windows: text in the system's ANSI code page, as the file names made of
// them read.
#include <windows.h>

#include "common/win32_text.h"
#include "tevidos/name_encoding.h"

namespace tevidos {

std::string NameAsText(std::string_view name, NameEncoding encoding) {
    if (encoding == NameEncoding::kShiftJis || name.empty()) return std::string(name);
    const int size = static_cast<int>(name.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), length);
    return common::win32_text::Narrow(wide);
}

}  // namespace tevidos
