// The folder extracted files are written into: each file lands whole under its name, or
// the name keeps what it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "file_identity.h"
#include "name_encoding.h"

// What became of one file put into the folder.
enum class PutResult {
    kWritten,       // the name now holds the bytes
    kUnchanged,     // the name held exactly the bytes already and was left alone
    kCannotCreate,  // a folder, the image, a file the user protected, or no file can be made
    kCannotWrite,   // the bytes could not be written whole; the name holds what it held
};

class OutputFolder;

// What came of opening an output folder.
struct OpenedFolder {
    std::unique_ptr<OutputFolder> folder;  // null when it could not be opened
    bool missing = false;                  // then: no folder stands at the path
};

// The output folder of one run. Opened once, so that names are never joined into paths;
// while a file is being written, the signals (or console events) that end the program
// remove it first.
class OutputFolder {
  public:
    // Opens the folder at path (UTF-8; empty for the current directory). Only writing into
    // it needs permission: a folder the user may write but not read takes the files.
    static OpenedFolder Open(const std::string& path);

    virtual ~OutputFolder() = default;

    // The file that must never be replaced or written, whatever name reaches it: the image.
    void Protect(const FileIdentity& file) { protectedFile = file; }

    // Puts count bytes under name, a name from the disk read in encoding that holds no
    // separator. A new name is created for them; an existing file is replaced (a link at
    // the name too, never what it points to) only once they have been written whole beside
    // it, and is left alone when it holds them already or when the user may not write it.
    virtual PutResult Put(const std::string& name, NameEncoding encoding, const std::uint8_t* bytes,
                          std::size_t count) = 0;

  protected:
    FileIdentity protectedFile;
};
