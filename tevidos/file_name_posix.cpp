// Safe file names on POSIX systems: only what reaches another directory or drives a
// terminal is replaced, so that names stay as the disk has them.
#include "tevidos/file_name.h"

namespace tevidos {

// A stored name is the bytes of a Japanese disk as they are: a 5Ch in a double-byte
// character separates nothing here, and kept, the name can still be converted; a decoded
// name is UTF-8, where no C1 control belongs.
std::string SafeFileName(std::string name, NameEncoding encoding) {
    return encoding == NameEncoding::kStored ? ShiftJisFileName(std::move(name))
                                             : WithoutC1Controls(PlainFileName(std::move(name)));
}

std::string FileNameKey(std::string name) { return name; }

bool HoldsAsNamed(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace tevidos
