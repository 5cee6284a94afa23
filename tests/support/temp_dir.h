// Fresh temporary directories for tests, and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// A new empty directory, removed with everything in it when the object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }

    // Lets every user into the directory, to read and create files there: for programs
    // run as another user (RunOptions::unprivileged). What it holds keeps its permissions.
    void ShareWithAllUsers() const;

    // Every regular file below the directory, by its path relative to it, with its bytes.
    std::map<std::string, Bytes> Files() const;

  private:
    std::filesystem::path path;
};

Bytes ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const Bytes& bytes);

}  // namespace test_support
