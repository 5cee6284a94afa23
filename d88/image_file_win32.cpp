// Image file access on Windows: any Unicode path through _wfopen, and 64-bit _fseeki64.
#include "image_file.h"
#include "win32_text.h"

ImageFile::Stream ImageFile::OpenStream(const char* path) {
    // Windows refuses to open a folder as a file, so nothing more is checked here.
    return Stream(_wfopen(win32_text::Widen(path).c_str(), L"rb"));
}

bool ImageFile::SeekTo(std::FILE* file, std::int64_t offset) {
    return offset >= 0 && _fseeki64(file, offset, SEEK_SET) == 0;
}
