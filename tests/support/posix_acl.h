// POSIX access ACLs in the form Linux keeps them, in the attribute system.posix_acl_access,
// made and read without the acl tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace posix_acl {

using Bytes = std::vector<std::uint8_t>;

// Whom an entry grants its permissions to.
enum class Tag : std::uint16_t {
    kOwner = 0x01,        // the file's owner
    kUser = 0x02,         // a user named by id
    kOwningGroup = 0x04,  // the file's group
    kGroup = 0x08,        // a group named by id
    kMask = 0x10,         // the most any entry but kOwner and kOthers may grant
    kOthers = 0x20,       // everyone else
};

// The id of the entries that name no one.
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// One entry: permissions 4 read, 2 write, 1 execute.
struct Entry {
    Tag tag;
    std::uint16_t permissions;
    std::uint32_t id = kNoId;  // the user or group of kUser and kGroup
};

// The attribute's bytes: the version, 2, as 4 bytes, then each entry as its tag (2 bytes),
// its permissions (2) and its id (4), every number little-endian. The system wants the
// entries in the order of their tags, and a kMask when any names a user or a group.
Bytes Encode(const std::vector<Entry>& entries);

// Which of a file's ACLs: the one that grants access to it, or a folder's default one,
// which every file made in the folder is given.
enum class Kind { kAccess, kDefault };

// Gives the file at path the ACL; false when its file system keeps none. Throws on any
// other failure.
bool Set(const std::filesystem::path& path, const std::vector<Entry>& entries,
         Kind kind = Kind::kAccess);

// The file's ACL as the system gives it back; empty when it has none.
Bytes Get(const std::filesystem::path& path);

}  // namespace posix_acl
