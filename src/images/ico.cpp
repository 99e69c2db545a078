/*
 * Picks one image out of an icon file's directory and can wrap it as an icon file holding just
 * that image. largest_ico_entry checks the ranges, and single_entry_icon relies on them when it
 * copies by offset, size and index. Numbers are assembled byte by byte as little-endian, so the
 * host's alignment and byte order do not matter.
 */
#include "images/ico.hpp"

#include <optional>

#include "i18n/i18n.hpp"

namespace skelvane::images {
namespace {

constexpr std::size_t DIRECTORY_HEADER = 6;
constexpr std::size_t DIRECTORY_ENTRY = 16;
constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

// Where char is signed, a byte such as 0x89 would otherwise extend to 0xFFFFFF89 and spoil the ORs
// built on it.
std::uint32_t byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t le16(std::string_view b, std::size_t i) { return byte_at(b, i) | byte_at(b, i + 1) << 8; }
std::uint32_t le32(std::string_view b, std::size_t i) { return le16(b, i) | le16(b, i + 2) << 16; }

void put_le16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put_le32(std::string& out, std::uint32_t v) {
    put_le16(out, v & 0xFFFF);
    put_le16(out, v >> 16);
}

bool larger(const IcoEntry& a, const IcoEntry& b) {
    const long area_a = static_cast<long>(a.width) * a.height;
    const long area_b = static_cast<long>(b.width) * b.height;
    if (area_a != area_b) return area_a > area_b;
    return a.bit_count > b.bit_count;
}

}  // namespace

Result<IcoEntry> largest_ico_entry(std::string_view bytes) {
    // A reserved word of 0, then type 1 for icons; a cursor file has type 2.
    if (bytes.size() < DIRECTORY_HEADER || le16(bytes, 0) != 0 || le16(bytes, 2) != 1)
        return fail(i18n::tr("файл изображения повреждён или обрезан"));
    const std::size_t count = le16(bytes, 4);
    if (bytes.size() < DIRECTORY_HEADER + count * DIRECTORY_ENTRY)
        return fail(i18n::tr("файл изображения повреждён или обрезан"));

    std::optional<IcoEntry> best;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = DIRECTORY_HEADER + i * DIRECTORY_ENTRY;
        IcoEntry entry;
        entry.index = i;
        // One byte cannot hold 256, so the directory stores it as 0.
        entry.width = byte_at(bytes, at) == 0 ? 256 : static_cast<int>(byte_at(bytes, at));
        entry.height = byte_at(bytes, at + 1) == 0 ? 256 : static_cast<int>(byte_at(bytes, at + 1));
        entry.bit_count = static_cast<int>(le16(bytes, at + 6));
        entry.size = le32(bytes, at + 8);
        // The offset is compared with the file size before being subtracted from it, so the
        // unsigned remainder cannot wrap.
        entry.offset = le32(bytes, at + 12);
        // An entry must lie inside the file, after the directory.
        if (entry.offset < DIRECTORY_HEADER + count * DIRECTORY_ENTRY || entry.offset > bytes.size() ||
            entry.size > bytes.size() - entry.offset || entry.size < PNG_SIGNATURE.size())
            continue;
        entry.png = bytes.substr(entry.offset, PNG_SIGNATURE.size()) == PNG_SIGNATURE;
        // The comparison is strict, so of two equal entries the earlier one stays.
        if (!best || larger(entry, *best)) best = entry;
    }
    if (!best) return fail(i18n::tr("файл изображения повреждён или обрезан"));
    return *best;
}

std::string single_entry_icon(std::string_view bytes, const IcoEntry& entry) {
    std::string out;
    out.reserve(DIRECTORY_HEADER + DIRECTORY_ENTRY + entry.size);
    put_le16(out, 0);
    put_le16(out, 1);
    put_le16(out, 1);
    // The entry as the directory gave it, pointing at its data right after.
    out.append(bytes.substr(DIRECTORY_HEADER + entry.index * DIRECTORY_ENTRY, DIRECTORY_ENTRY - 4));
    // Replaces the last four bytes of the entry, its old offset, with 6 + 16 = 22.
    put_le32(out, static_cast<std::uint32_t>(DIRECTORY_HEADER + DIRECTORY_ENTRY));
    out.append(bytes.substr(entry.offset, entry.size));
    return out;
}

}  // namespace skelvane::images
