// Shift_JIS characters decoded with MultiByteToWideChar and code page 932, whatever the
// system's ANSI code page.
#include <windows.h>

#include "common/win32_text.h"
#include "tevidos/shift_jis.h"

namespace tevidos {

namespace shift_jis {
namespace {

constexpr UINT kCodePage = 932;

}  // namespace

bool IsAvailable() { return IsValidCodePage(kCodePage) != 0; }

std::optional<std::string> DecodeCharacter(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > 2) return std::nullopt;
    wchar_t wide[4];
    const int length = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), wide, 4);
    if (length <= 0) return std::nullopt;
    return common::win32_text::Narrow(std::wstring(wide, static_cast<std::size_t>(length)));
}

}  // namespace shift_jis

}  // namespace tevidos
