// Writes that go on until every byte is taken.
#include "common/write_all_win32.h"

#include <algorithm>

namespace common {

SystemError WriteAll(HANDLE file, const void* bytes, std::size_t count) {
    constexpr std::size_t kMost = 1u << 30;  // WriteFile takes a 32-bit count
    const auto* const from = static_cast<const char*>(bytes);
    for (std::size_t done = 0; done < count;) {
        const auto asked = static_cast<DWORD>(std::min(count - done, kMost));
        DWORD wrote = 0;
        if (!WriteFile(file, from + done, asked, &wrote, nullptr)) return LastSystemError();
        if (wrote == 0) return {ERROR_DISK_FULL};
        done += wrote;
    }
    return {};
}

}  // namespace common
