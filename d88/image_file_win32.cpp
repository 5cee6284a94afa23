// Image file access on Windows: any Unicode path through _wfopen, 64-bit _fseeki64, and
// the volume serial number and file index.
#include <io.h>
#include <windows.h>

#include "file_identity_win32.h"
#include "image_file.h"
#include "win32_text.h"

ImageFile::Stream ImageFile::OpenStream(const char* path) {
    // Windows refuses to open a folder as a file, so nothing more is checked here.
    return Stream(_wfopen(win32_text::Widen(path).c_str(), L"rb"));
}

std::size_t ImageFile::ReadFromStream(std::FILE* file, std::int64_t offset, std::uint8_t* bytes,
                                      std::size_t count) {
    if (offset < 0 || _fseeki64(file, offset, SEEK_SET) != 0) return 0;
    return std::fread(bytes, 1, count, file);
}

FileIdentity ImageFile::IdentityOfStream(std::FILE* file) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information))
        return {};
    return IdentityOf(information);
}
