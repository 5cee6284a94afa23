// Image file access on Windows: any Unicode path through CreateFileW, taken literally, or
// an image a search found opened by handles where it was found; reads at 64-bit offsets,
// the volume serial number and file index; a pipe or the console read whole.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "common/file_identity_win32.h"
#include "common/folder_handle_win32.h"
#include "common/paths_win32.h"
#include "common/win32_text.h"
#include "d88/found_folder.h"
#include "d88/image_file.h"

using common::SystemError;

namespace d88 {

namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Reads everything file has to give into bytes, up to limit bytes and one more, so that a
// longer stream shows; the system's error when a read fails or no memory is left.
SystemError ReadWhole(HANDLE file, MemoryImage& bytes, std::size_t limit) {
    for (;;) {
        if (bytes.Size() > limit) return {};
        if (!bytes.MakeRoom(limit + 1)) return {ERROR_NOT_ENOUGH_MEMORY};
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(bytes.Room(), 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file, bytes.End(), asked, &got, nullptr)) {
            // A pipe whose writer has gone ends so.
            const SystemError error = common::LastSystemError();
            return error.code == ERROR_BROKEN_PIPE ? SystemError{} : error;
        }
        if (got == 0) return {};
        bytes.Grew(got);
    }
}

// True while folder lists name as a plain folder that is the one open in inside: asked
// after it was opened, so that a link put in its place, even one taken away again, shows.
// Asked of a handle of its own, as folder is held for every folder opened inside it.
bool ListedAsOpened(HANDLE folder, const std::wstring& name, HANDLE inside) {
    const common::folder_handle::Opened listing = common::folder_handle::Reopen(folder);
    if (listing.handle == INVALID_HANDLE_VALUE) return false;
    common::folder_handle::Entry listed;
    const common::FileIdentity opened = common::folder_handle::IdentityOfHandle(inside);
    const bool same = common::folder_handle::EntryOf(listing.handle, name, listed) &&
                      common::folder_handle::IsPlainFolder(listed.attributes) &&
                      (!listed.identity.known || listed.identity.IsSameFile(opened));
    CloseHandle(listing.handle);
    return same;
}

// The folder name inside folder, opened as the search opened it, and only while folder
// lists it as the very one opened (ListedAsOpened); the system's error (a path not found,
// for something else in its place) when it cannot be.
common::folder_handle::Opened OpenFoundFolder(HANDLE folder, const std::string& name) {
    const std::wstring wide = common::win32_text::Widen(name);
    common::folder_handle::Opened inside = common::folder_handle::OpenFolderInside(folder, wide);
    if (inside.handle == INVALID_HANDLE_VALUE) {
        if (!inside.error) inside.error = {ERROR_PATH_NOT_FOUND};
        return inside;
    }
    if (!ListedAsOpened(folder, wide, inside.handle)) {
        CloseHandle(inside.handle);
        return {INVALID_HANDLE_VALUE, {ERROR_PATH_NOT_FOUND}};
    }
    return inside;
}

// Opens the image found at place inside the folder that holds it (see FoundFolder), a link
// to a file followed as the search followed it; the system's error when it cannot be.
HANDLE OpenFound(const ImageFile::FoundPlace& place, SystemError& error) {
    const std::shared_ptr<FoundFolder> holding = FoundFolder::Holding(place);
    const HANDLE folder = AsHandle(holding->Hold(error));
    common::folder_handle::Opened image{INVALID_HANDLE_VALUE, error};
    if (folder != INVALID_HANDLE_VALUE) {
        image = common::folder_handle::OpenFileInside(
            folder, common::win32_text::Widen(place.names.back()), true);
    }
    holding->Release();
    error = image.error;
    return image.handle;
}

}  // namespace

std::intptr_t FoundFolder::OpenSearched(const std::string& path, SystemError& error) {
    const common::folder_handle::Opened folder =
        common::folder_handle::OpenFolder(path.empty() ? "." : path);
    error = folder.error;
    return reinterpret_cast<std::intptr_t>(folder.handle);
}

std::intptr_t FoundFolder::OpenInside(std::intptr_t folder, const std::string& name,
                                      SystemError& error) {
    const common::folder_handle::Opened inside = OpenFoundFolder(AsHandle(folder), name);
    error = inside.error;
    return reinterpret_cast<std::intptr_t>(inside.handle);
}

void FoundFolder::Close(std::intptr_t folder) { ::CloseHandle(AsHandle(folder)); }

ImageFile::Source ImageFile::OpenSource(const char* path, common::MemoryShare memory,
                                        const FoundPlace& place) {
    Source source(memory);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!place.names.empty()) {
        file = OpenFound(place, source.error.error);
        if (file == INVALID_HANDLE_VALUE) return source;
    } else if (std::strcmp(path, "-") == 0) {
        if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE),
                             GetCurrentProcess(), &file, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            source.error.error = common::LastSystemError();
            return source;
        }
    } else {
        // Taken literally, so that an image named like a device (AUX.d88) is the file.
        file = CreateFileW(common::LiteralPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        source.error.error = common::LastSystemError();
        // A folder does not open as a file ("Access is denied").
        const DWORD attributes = GetFileAttributesW(common::LiteralPath(path).c_str());
        source.error.folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return source;
    }
    if (GetFileType(file) == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(file, &information))
            source.identity = common::IdentityOf(information);
        source.handle = reinterpret_cast<std::intptr_t>(file);
        source.opened = true;
        return source;
    }
    // The search found a file there: anything else was put in its place since.
    if (!place.names.empty()) {
        ::CloseHandle(file);
        source.error.notRegularFile = true;
        return source;
    }
    // A pipe or the console gives its bytes once, in order: they are all kept.
    source.error.error = ReadWhole(file, source.bytes, kMaxStreamedImage);
    ::CloseHandle(file);
    source.opened = !source.error.error;
    return source;
}

std::size_t ImageFile::ReadFromHandle(std::intptr_t handle, std::int64_t offset,
                                      std::uint8_t* bytes, std::size_t count, SystemError& error) {
    std::size_t done = 0;
    while (done < count) {
        const auto at = static_cast<std::uint64_t>(offset) + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle), bytes + done, asked, &got, &position)) {
            // A read from the end on is no failure: the file holds no more.
            const SystemError failed = common::LastSystemError();
            if (failed.code != ERROR_HANDLE_EOF) error = failed;
            break;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::int64_t ImageFile::LengthOfHandle(std::intptr_t handle) {
    LARGE_INTEGER length{};
    return GetFileSizeEx(AsHandle(handle), &length) ? length.QuadPart : 0;
}

void ImageFile::CloseHandle(std::intptr_t handle) { ::CloseHandle(AsHandle(handle)); }

SystemError ImageFile::NoMemoryError() { return {ERROR_NOT_ENOUGH_MEMORY}; }

}  // namespace d88
