#pragma once
// SFTP version 3 on the wire (draft-ietf-secsh-filexfer-02, with the OpenSSH
// extensions we use): packet types, flags, attributes and their encoding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ssh/wire.hpp"

namespace skelvane::sftp {

namespace packet {
inline constexpr std::uint8_t INIT = 1, VERSION = 2, OPEN = 3, CLOSE = 4, READ = 5, WRITE = 6, LSTAT = 7, FSTAT = 8,
                              SETSTAT = 9, OPENDIR = 11, READDIR = 12, REMOVE = 13, MKDIR = 14, RMDIR = 15,
                              REALPATH = 16, STAT = 17, RENAME = 18, READLINK = 19, STATUS = 101, HANDLE = 102,
                              DATA = 103, NAME = 104, ATTRS = 105, EXTENDED = 200, EXTENDED_REPLY = 201;
}

// Status codes of a STATUS reply.
namespace status {
inline constexpr std::uint32_t OK = 0, END_OF_FILE = 1, NO_SUCH_FILE = 2, PERMISSION_DENIED = 3, FAILURE = 4,
                               BAD_MESSAGE = 5, NO_CONNECTION = 6, CONNECTION_LOST = 7, OP_UNSUPPORTED = 8;
}

// pflags of OPEN.
namespace open_flags {
inline constexpr std::uint32_t READ = 0x01, WRITE = 0x02, APPEND = 0x04, CREATE = 0x08, TRUNCATE = 0x10,
                               EXCLUSIVE = 0x20;
}

struct Attributes {
    std::optional<std::uint64_t> size;
    std::optional<std::uint32_t> uid, gid;
    std::optional<std::uint32_t> permissions;  // the whole mode word
    std::optional<std::uint32_t> atime, mtime;

    bool operator==(const Attributes&) const = default;
};

// One record of a NAME reply.
struct NameRecord {
    std::string name;
    std::string long_name;
    Attributes attrs;
};

// Both fail softly: nothing when the bytes end early.
std::optional<std::uint64_t> read_uint64(ssh::WireReader& in);
std::optional<Attributes> read_attributes(ssh::WireReader& in);

void put_uint64(std::string& out, std::uint64_t value);
// Only the fields present; uid and gid travel together (both or neither).
void put_attributes(std::string& out, const Attributes& attrs);

}  // namespace skelvane::sftp
