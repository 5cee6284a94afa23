// What every fuzz target needs: the input as a file the readers open by path, and checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

// A file in memory that holds the current input; its path opens it afresh, as a file
// on disk would be opened.
class InputFile {
  public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Replaces the file's contents with size bytes of data.
    void Hold(const std::uint8_t* data, std::size_t size);

    const char* Path() const { return path.c_str(); }

  private:
    int descriptor;
    std::string path;
};

// Ends the run as a crash, naming what failed, unless holds is true.
void Require(bool holds, const char* what);

}  // namespace fuzz_support
