// Who may use a file on Linux (see file_access_linux.h).
#include "tevigrab/output/file_access_linux.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace tevigrab::output {

namespace {

// Where a file's POSIX ACL is kept, and room for one of up to 30 entries; and where a
// folder keeps the ACL it gives every file made in it.
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";
constexpr std::size_t kAclRoom = 4 + 30 * 8;

}  // namespace

AccessAcl ReadAccessAcl(int file, int folder, const std::string& name) {
    const std::string path =
        file >= 0 ? std::string() : "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    const auto read = [&](void* into, std::size_t size) {
        return file >= 0 ? fgetxattr(file, kAccessAcl, into, size)
                         : lgetxattr(path.c_str(), kAccessAcl, into, size);
    };
    AccessAcl acl;
    char room[kAclRoom];
    ssize_t got = read(room, sizeof room);
    if (got >= 0) {
        acl.bytes.assign(room, room + got);
        return acl;
    }
    // A longer one is asked for its size first; it may grow again in between.
    while (errno == ERANGE && (got = read(nullptr, 0)) >= 0) {
        acl.bytes.resize(static_cast<std::size_t>(got));
        got = read(acl.bytes.data(), acl.bytes.size());
        if (got >= 0) {
            acl.bytes.resize(static_cast<std::size_t>(got));
            return acl;
        }
    }
    // None, or a file system that keeps none.
    acl.known = errno == ENODATA || errno == ENOTSUP;
    acl.bytes.clear();
    return acl;
}

bool GivesDefaultAcl(int folder) {
    const std::string path = "/proc/self/fd/" + std::to_string(folder);
    return getxattr(path.c_str(), kDefaultAcl, nullptr, 0) >= 0 ||
           (errno != ENODATA && errno != ENOTSUP);
}

common::SystemError TakeAccessOf(int copy, const struct stat& made, const struct stat& replaced,
                                 const AccessAcl& acl, uid_t user, bool givesDefaultAcl) {
    // Only root may give a file away; any user may give it a group of the user's own.
    const uid_t owner = user == 0 ? replaced.st_uid : made.st_uid;
    const gid_t group = replaced.st_gid;
    // Refused for a group the user is not in, or one that this user namespace cannot name:
    // the file keeps the user's, as a copy the user makes would.
    if ((owner != made.st_uid || group != made.st_gid) && fchown(copy, owner, group) != 0 &&
        errno != EPERM && errno != EINVAL) {
        return common::LastSystemError();
    }
    // The folder's default ACL gives every new file an ACL: a replacement of a file that
    // had none must grant no one more than that file did.
    if (givesDefaultAcl && acl.bytes.empty() && fremovexattr(copy, kAccessAcl) != 0 &&
        errno != ENODATA && errno != ENOTSUP) {
        return common::LastSystemError();
    }
    const mode_t permissions = replaced.st_mode & 0777;
    if ((made.st_mode & 07777) != permissions && fchmod(copy, permissions) != 0) {
        return common::LastSystemError();
    }
    // After the permission bits, which would set its mask.
    if (!acl.bytes.empty() &&
        fsetxattr(copy, kAccessAcl, acl.bytes.data(), acl.bytes.size(), 0) != 0) {
        return common::LastSystemError();
    }
    return {};
}

}  // namespace tevigrab::output
