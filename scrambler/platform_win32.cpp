// The KZ2_Flip platform layer on Windows: the system's message box, and file access with
// CreateFileW, ReadFile and WriteFile at 64-bit offsets, GetFileSizeEx and FlushFileBuffers.
#include <windows.h>

#include "common/paths_win32.h"
#include "common/win32_text.h"
#include "scrambler/platform.h"

namespace scrambler {

namespace platform {
namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The offset of a read or write, in the two halves Windows takes it in.
OVERLAPPED At(std::int64_t offset) {
    const auto position = static_cast<std::uint64_t>(offset);
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(position >> 32);
    return overlapped;
}

bool Fits(std::int64_t offset, std::size_t size) { return offset >= 0 && size <= MAXDWORD; }

}  // namespace

void ShowMessage(const std::string& text, const std::string& title) {
    MessageBoxW(nullptr, common::win32_text::Widen(text).c_str(),
                common::win32_text::Widen(title).c_str(), MB_OK);
}

// The message box says it all there: a desktop program has no console.
void ExplainFailure(const std::string&, const std::string&) {}

File::~File() {
    if (handle != kNoHandle) CloseHandle(Handle(handle));
}

OpenResult File::Open(const std::string& path) {
    // An empty path names no place where a file could be, as on POSIX.
    if (path.empty()) return OpenResult::kFailed;
    // Shared for reading and writing, like a POSIX open: the archive stays open to others.
    // The literal form, so that an archive named AUX.kz2 or COM1.kz2 is that file and never
    // the device, which would wait for ever or take the console.
    const HANDLE file = CreateFileW(common::LiteralPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return OpenResult::kMissing;
        }
        return Failing(OpenResult::kFailed);
    }
    handle = reinterpret_cast<std::intptr_t>(file);
    return OpenResult::kOpened;
}

std::optional<std::size_t> File::ReadAt(std::int64_t offset, std::uint8_t* buffer,
                                        std::size_t size) {
    if (!Fits(offset, size)) return std::nullopt;
    OVERLAPPED at = At(offset);
    DWORD count = 0;
    if (!ReadFile(Handle(handle), buffer, static_cast<DWORD>(size), &count, &at)) {
        // A read that starts at the end of the file or past it reports the end as an error.
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        return Failing(std::optional<std::size_t>());
    }
    return count;
}

bool File::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    if (!Fits(offset, size)) return false;
    OVERLAPPED at = At(offset);
    DWORD count = 0;
    if (!WriteFile(Handle(handle), data, static_cast<DWORD>(size), &count, &at)) {
        return Failing(false);
    }
    return count == size;
}

std::optional<std::int64_t> File::Length() {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(Handle(handle), &length)) return Failing(std::optional<std::int64_t>());
    return length.QuadPart;
}

bool File::Close() {
    // WriteFile may leave the bytes in the system's cache; only FlushFileBuffers reports
    // whether they reached the disk.
    const bool flushed = FlushFileBuffers(Handle(handle)) != 0;
    if (!flushed) error = common::LastSystemError();
    const bool closed = CloseHandle(Handle(handle)) != 0;
    if (flushed && !closed) error = common::LastSystemError();
    handle = kNoHandle;
    return flushed && closed;
}

}  // namespace platform

}  // namespace scrambler
