// Temporary directories made with mkdtemp and removed whole, read-only parts included.
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace test_support {

TempDir::TempDir() {
    // mkdtemp writes the name it chose over the six X's in place, so it needs a writable string,
    // which then holds the real path.
    std::string pattern = (fs::temp_directory_path() / "tevi-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    // Tests take write permission away from folders; give it back so they can be removed.
    std::error_code error;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    // A folder is visited before the iterator descends into it, so the permissions given here let
    // the next increment open even a folder of mode 0000.
    for (auto it = fs::recursive_directory_iterator(path, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path, error);
}

// Replaces the owner-only mode mkdtemp gave with 0777, on the top folder alone; entries inside
// keep their own modes.
void TempDir::ShareWithAllUsers() const { fs::permissions(path, fs::perms::all); }

std::map<std::string, Bytes> TempDir::Files() const {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) {
            // Keys are relative to the directory, such as "sub/a.bin"; folders get no entry, even
            // when empty.
            files[fs::relative(entry.path(), path).string()] = ReadBytes(entry.path());
        }
    }
    return files;
}

Bytes ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    // Stream-buffer iterators skip no whitespace, so every byte is kept; an empty file gives empty
    // Bytes.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace test_support
