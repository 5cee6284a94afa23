// System errors on Windows: GetLastError, described by FormatMessageW in the language the
// user reads the system in.
#include <windows.h>

#include "common/system_error.h"
#include "common/win32_text.h"

namespace common {

SystemError LastSystemError() { return {GetLastError()}; }

std::string DescribeSystemError(SystemError error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "error " + std::to_string(error.code);
    std::wstring described(text, length);
    LocalFree(text);
    // The system's messages end with a line end, which the message line brings itself.
    described.erase(described.find_last_not_of(L"\r\n ") + 1);
    return win32_text::Narrow(described);
}

}  // namespace common
