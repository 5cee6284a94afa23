// Who may use a file on Linux: its access ACL, owner, group and permission bits, read from
// the file that stands at a name and handed on to the new file that takes its place.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/system_error.h"

namespace tevigrab::output {

// A file's access ACL, in the form the system keeps it.
struct AccessAcl {
    bool known = true;        // false when it could not be read
    std::vector<char> bytes;  // empty when the file has none: its permission bits say all
};

// The access ACL of the file open as file; when it could not be opened (the user may not
// read it), of the file name in folder, reached through the folder's descriptor.
AccessAcl ReadAccessAcl(int file, int folder, const std::string& name);

// True when the folder open as folder gives every new file an ACL of its own, or cannot
// tell.
bool GivesDefaultAcl(int folder);

// Gives the new file open as copy (made: its status when it was made) what the users of
// the file replaced rely on: its owner (when root may: user is the effective user) and
// group, its permission bits and its ACL, or no ACL at all where the folder gives every new
// file one (givesDefaultAcl).
common::SystemError TakeAccessOf(int copy, const struct stat& made, const struct stat& replaced,
                                 const AccessAcl& acl, uid_t user, bool givesDefaultAcl);

}  // namespace tevigrab::output
