#include "ui/file_icons/file_icon_kind.hpp"

#include <algorithm>
#include <array>

namespace skelvane::ui {
namespace {

// Names separated by single spaces.
struct KindNames {
    FileIconKind kind;
    std::string_view names;
};

constexpr std::array<KindNames, 11> EXTENSIONS{{
    {FileIconKind::Image, "bmp gif ico jpg png svg tif avif heic jpeg tiff webp"},
    {FileIconKind::Video, "avi flv m4v mkv mov mp4 wmv webm"},
    {FileIconKind::Audio, "aac m4a mp3 ogg wav wma flac opus"},
    {FileIconKind::Archive, "7z gz xz apk bz2 deb jar lz4 rar rpm tar tbz tgz txz war whl zip zst"},
    {FileIconKind::Code,
     "c h m r cc cs ex go hs js kt mm pl py rb rs ts cpp css erl exs hpp htm jsx kts lua php sql tsx vue zig dart "
     "html java scss scala swift"},
    {FileIconKind::Document, "md csv doc log ods odt ppt rst rtf tsv txt xls docx pptx xlsx"},
    {FileIconKind::Pdf, "pdf"},
    {FileIconKind::Config, "cfg env ini xml yml conf json lock toml yaml plist service properties"},
    {FileIconKind::Key, "asc cer crt csr der gpg key p12 pem pfx pub"},
    {FileIconKind::Executable, "sh bat cmd exe ps1 run zsh bash fish appimage"},
    {FileIconKind::DiskImage, "dmg img iso raw vdi vhd vmdk qcow2"},
}};

constexpr std::array<KindNames, 2> WHOLE_NAMES{{
    {FileIconKind::Code, "makefile gnumakefile rakefile gemfile justfile dockerfile vagrantfile jenkinsfile cmakelists.txt"},
    {FileIconKind::Key, "id_rsa id_dsa id_ecdsa id_ed25519 known_hosts authorized_keys"},
}};

constexpr std::array<std::string_view, 5> TAR_SUFFIXES{".tar.gz", ".tar.xz", ".tar.bz2", ".tar.lz4", ".tar.zst"};

template <std::size_t N>
std::optional<FileIconKind> lookup(const std::array<KindNames, N>& table, std::string_view name) {
    if (name.empty() || name.find(' ') != std::string_view::npos) return std::nullopt;
    for (const auto& [kind, names] : table) {
        for (std::size_t pos = 0; pos < names.size();) {
            const auto end = std::min(names.find(' ', pos), names.size());
            if (names.substr(pos, end - pos) == name) return kind;
            pos = end + 1;
        }
    }
    return std::nullopt;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The text after the last dot; none without a dot, when the only dot starts
// the name, or when the name ends with a dot.
std::optional<std::string_view> extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
    return name.substr(dot + 1);
}

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

FileIconKind file_icon_kind(const sftp::FileEntry& entry) {
    if (entry.is_dir) return FileIconKind::Folder;
    const std::string name = ascii_lower(entry.name);
    if (auto kind = lookup(WHOLE_NAMES, name)) return *kind;
    if (std::ranges::any_of(TAR_SUFFIXES, [&](std::string_view suffix) { return name.ends_with(suffix); })) {
        return FileIconKind::Archive;
    }
    if (name.starts_with('.') && name.find('.', 1) == std::string::npos) return FileIconKind::Config;
    if (auto ext = extension(name)) {
        if (auto kind = lookup(EXTENSIONS, *ext)) return *kind;
    }
    // A link's own mode always allows everything: it says nothing about what
    // the link leads to (or that it leads anywhere).
    const bool executable = !entry.is_symlink && entry.permissions && (*entry.permissions & 0111) != 0;
    return executable ? FileIconKind::Executable : FileIconKind::Other;
}

std::optional<std::string> file_icon_badge(std::string_view name) {
    if (ascii_lower(name).ends_with(".tar.gz")) return "TGZ";
    auto ext = extension(name);
    if (!ext || ext->size() > 4 || !std::ranges::all_of(*ext, is_ascii_alnum)) return std::nullopt;
    std::string badge(*ext);
    for (char& c : badge) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return badge;
}

Rgba file_icon_base_color(FileIconKind kind) {
    static constexpr std::array<std::uint32_t, 13> BASE{
        0x5696f5, 0x34b48a, 0xa46cec, 0xe868a4, 0xe6a034, 0x4896f0, 0x8296b6,
        0xe4544c, 0x40b2c4, 0xdcb038, 0x60ba60, 0x8c8ca5, 0x8c98aa,
    };
    return rgb_hex(BASE[static_cast<std::size_t>(kind)]);
}

}  // namespace skelvane::ui
