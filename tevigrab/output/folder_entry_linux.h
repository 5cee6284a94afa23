// A name in an output folder on Linux and the file it holds, told through the folder's
// descriptor: a file the program made is removed only while the name still holds it.
#pragma once

#include "common/file_identity.h"
#include "common/system_error.h"

namespace tevigrab::output {

// True when name in the folder open as folder holds file; error says why it cannot be
// told, if it cannot.
bool NameHolds(int folder, const char* name, const common::FileIdentity& file,
               common::SystemError& error);

// Removes name from the folder open as folder if it holds file; the error when that fails,
// else none.
common::SystemError RemoveIfHolds(int folder, const char* name, const common::FileIdentity& file);

}  // namespace tevigrab::output
