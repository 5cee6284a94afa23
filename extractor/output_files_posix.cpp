// Output files on POSIX systems, where names and paths are bytes as they stand, so that a
// name decoded from Shift_JIS is a UTF-8 file name.
#include <sys/stat.h>

#include "output_files.h"

namespace output_files {

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

File Create(const std::string& directory, const std::string& name, NameEncoding) {
    const std::string path = directory.empty() ? name : directory + '/' + name;
    return File(std::fopen(path.c_str(), "wb"));
}

}  // namespace output_files
