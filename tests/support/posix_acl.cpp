// POSIX access ACLs written and read as the attribute's bytes, with setxattr and getxattr.
#include "tests/support/posix_acl.h"

#include <sys/xattr.h>

#include <cerrno>
#include <stdexcept>

namespace posix_acl {
namespace {

// Turns a list of entries into the raw attribute value, which Set hands to the kernel; Get returns
// the access ACL's raw bytes, in the same layout that Encode writes.
constexpr char kAttribute[] = "system.posix_acl_access";
constexpr char kDefaultAttribute[] = "system.posix_acl_default";
constexpr std::uint32_t kVersion = 2;

void AppendLittleEndian(Bytes& bytes, std::uint32_t value, int size) {
    for (int byte = 0; byte < size; ++byte) {
        // Lowest byte first: 0x0102 at size 2 gives 02 01.
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * byte)));
    }
}

}  // namespace

Bytes Encode(const std::vector<Entry>& entries) {
    Bytes bytes;
    AppendLittleEndian(bytes, kVersion, 4);
    // Entries keep the caller's order; each adds 8 bytes, so two make 4 + 16 = 20.
    for (const Entry& entry : entries) {
        AppendLittleEndian(bytes, static_cast<std::uint16_t>(entry.tag), 2);
        AppendLittleEndian(bytes, entry.permissions, 2);
        AppendLittleEndian(bytes, entry.id, 4);
    }
    return bytes;
}

bool Set(const std::filesystem::path& path, const std::vector<Entry>& entries, Kind kind) {
    const Bytes bytes = Encode(entries);
    const char* attribute = kind == Kind::kAccess ? kAttribute : kDefaultAttribute;
    // Flags of 0 create the attribute or replace one already there.
    if (setxattr(path.c_str(), attribute, bytes.data(), bytes.size(), 0) == 0) return true;
    if (errno == ENOTSUP) return false;
    throw std::runtime_error("cannot set the ACL of " + path.string());
}

Bytes Get(const std::filesystem::path& path) {
    // Room for the version and 511 entries; a longer value fails with ERANGE and so throws.
    Bytes bytes(4096);
    const ssize_t got = getxattr(path.c_str(), kAttribute, bytes.data(), bytes.size());
    // No attribute and no ACL support both give an empty result, without even the version.
    if (got < 0 && (errno == ENODATA || errno == ENOTSUP)) return {};
    if (got < 0) throw std::runtime_error("cannot read the ACL of " + path.string());
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace posix_acl
