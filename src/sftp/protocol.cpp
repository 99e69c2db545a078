/*
 * Reads and writes 64-bit numbers and the attribute block of SFTP. The block starts with a flag
 * word saying which fields follow, in a fixed order, so reader and writer must go through the
 * flags in the same sequence. Reading gives nullopt as soon as a promised field is missing; by
 * then the reader has moved on, so the block cannot be read again from it.
 */
#include "sftp/protocol.hpp"

namespace skelvane::sftp {
namespace {

constexpr std::uint32_t ATTR_SIZE = 0x1, ATTR_UIDGID = 0x2, ATTR_PERMISSIONS = 0x4, ATTR_ACMODTIME = 0x8,
                        ATTR_EXTENDED = 0x80000000;

}  // namespace

std::optional<std::uint64_t> read_uint64(ssh::WireReader& in) {
    auto bytes = in.raw(8);
    if (!bytes) return std::nullopt;
    std::uint64_t value = 0;
    // The most significant byte comes first: six zero bytes, then 01 and 02, give 0x0102, which is
    // 258.
    for (unsigned char c : *bytes) value = value << 8 | c;
    return value;
}

std::optional<Attributes> read_attributes(ssh::WireReader& in) {
    auto flags = in.uint32();
    if (!flags) return std::nullopt;
    Attributes attrs;
    if (*flags & ATTR_SIZE) {
        attrs.size = read_uint64(in);
        if (!attrs.size) return std::nullopt;
    }
    if (*flags & ATTR_UIDGID) {
        attrs.uid = in.uint32();
        attrs.gid = in.uint32();
        if (!attrs.uid || !attrs.gid) return std::nullopt;
    }
    if (*flags & ATTR_PERMISSIONS) {
        attrs.permissions = in.uint32();
        if (!attrs.permissions) return std::nullopt;
    }
    if (*flags & ATTR_ACMODTIME) {
        attrs.atime = in.uint32();
        attrs.mtime = in.uint32();
        if (!attrs.atime || !attrs.mtime) return std::nullopt;
    }
    if (*flags & ATTR_EXTENDED) {
        auto count = in.uint32();
        if (!count) return std::nullopt;
        // Extended pairs are read only to move past them, leaving the reader just after the block.
        // A count larger than the data ends at the first string that is missing.
        for (std::uint32_t i = 0; i < *count; ++i) {
            if (!in.string() || !in.string()) return std::nullopt;
        }
    }
    return attrs;
}

void put_uint64(std::string& out, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xff));
}

void put_attributes(std::string& out, const Attributes& attrs) {
    std::uint32_t flags = 0;
    if (attrs.size) flags |= ATTR_SIZE;
    // One flag covers both ids, so a uid without a gid is not sent at all; the same holds for the
    // two times below.
    if (attrs.uid && attrs.gid) flags |= ATTR_UIDGID;
    if (attrs.permissions) flags |= ATTR_PERMISSIONS;
    if (attrs.atime && attrs.mtime) flags |= ATTR_ACMODTIME;
    ssh::put_uint32(out, flags);
    if (attrs.size) put_uint64(out, *attrs.size);
    // Tests the flag rather than the fields, so that what is written always matches the flag word
    // already sent out.
    if (flags & ATTR_UIDGID) {
        ssh::put_uint32(out, *attrs.uid);
        ssh::put_uint32(out, *attrs.gid);
    }
    if (attrs.permissions) ssh::put_uint32(out, *attrs.permissions);
    if (flags & ATTR_ACMODTIME) {
        ssh::put_uint32(out, *attrs.atime);
        ssh::put_uint32(out, *attrs.mtime);
    }
}

}  // namespace skelvane::sftp
