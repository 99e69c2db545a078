// The editors and terminal emulators of Linux desktops, and where programs
// live there.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/installed_editors.hpp"
#include "platform/user_folders.hpp"

namespace skelvane::platform {
namespace {

// Rows that share a display name are alternatives, tried from the top: the graphical emacs stands
// before emacs-nox. The array size must match the rows, since a larger number would add empty
// entries at the end.
constexpr std::array<KnownEditor, 24> EDITORS{{
    {"Visual Studio Code", "code"},
    {"Visual Studio Code", "com.visualstudio.code"},
    {"VSCodium", "codium"},
    {"VSCodium", "com.vscodium.codium"},
    {"Cursor", "cursor"},
    {"Zed", "zed"},
    {"Zed", "zeditor"},
    {"Sublime Text", "subl"},
    {"Kate", "kate"},
    {"KWrite", "kwrite"},
    {"Текстовый редактор GNOME", "gnome-text-editor"},
    {"gedit", "gedit"},
    {"Mousepad", "mousepad"},
    {"Pluma", "pluma"},
    {"Xed", "xed"},
    {"Geany", "geany"},
    {"Emacs", "emacs"},
    {"Vim", "vim", true},
    {"Neovim", "nvim", true},
    {"nano", "nano", true},
    {"micro", "micro", true},
    {"Helix", "hx", true},
    {"Helix", "helix", true},
    {"Emacs", "emacs-nox", true},
}};

// The desktop's chosen terminal first, then the common ones.
constexpr std::array<KnownTerminal, 12> TERMINALS{{
    {"x-terminal-emulator", "-e"},
    {"gnome-terminal", "--"},
    {"konsole", "-e"},
    {"xfce4-terminal", "-x"},
    {"mate-terminal", "-x"},
    {"tilix", "-e"},
    {"alacritty", "-e"},
    {"kitty", ""},
    {"foot", ""},
    {"wezterm", "start --"},
    {"urxvt", "-e"},
    {"xterm", "-e"},
}};

constexpr std::array<std::string_view, 5> USUAL_FOLDERS{
    "/usr/local/bin", "/usr/bin", "/bin", "/snap/bin", "/var/lib/flatpak/exports/bin",
};

// "/a::/b" gives /a, an empty path and /b when `keep_empty` is set, and /a and /b otherwise. With
// it set, an empty list still gives one empty path.
std::vector<std::filesystem::path> split_folders(std::string_view list, bool keep_empty) {
    std::vector<std::filesystem::path> folders;
    std::size_t pos = 0;
    while (true) {
        const std::size_t colon = list.find(':', pos);
        std::string_view entry = list.substr(pos, colon == std::string_view::npos ? list.npos : colon - pos);
        if (keep_empty || !entry.empty()) folders.emplace_back(entry);
        // Tested after the entry is added, so the piece behind the last colon is not lost.
        if (colon == std::string_view::npos) break;
        pos = colon + 1;
    }
    return folders;
}

}  // namespace

// The spans point into constant arrays that live as long as the program, so the table can be kept
// by reference.
const EditorTable& editor_table() {
    static const EditorTable table{EDITORS, TERMINALS};
    return table;
}

std::vector<std::filesystem::path> editor_search_dirs() {
    // The variable replaces PATH and the usual folders altogether. Set but empty, it still counts
    // and leaves the current folder as the only one.
    if (const char* dirs = std::getenv("SKELVANE_EDITOR_SEARCH_DIRS")) return split_folders(dirs, true);

    // Entries of PATH that are empty would mean the current folder: those
    // are left out, as is every folder already listed.
    std::vector<std::filesystem::path> folders;
    if (const char* path = std::getenv("PATH")) folders = split_folders(path, false);
    // Placed after PATH, so the user's own order decides first.
    for (std::string_view usual : USUAL_FOLDERS) folders.emplace_back(usual);
    if (auto home = home_folder()) {
        folders.push_back(*home / ".local/bin");
        folders.push_back(*home / ".local/share/flatpak/exports/bin");
    }
    std::vector<std::filesystem::path> unique;
    // The first occurrence keeps its place, which preserves the order of preference. Only the
    // paths are compared: /bin and /usr/bin both stay even where one links to the other.
    for (auto& folder : folders)
        if (std::ranges::find(unique, folder) == unique.end()) unique.push_back(std::move(folder));
    return unique;
}

bool is_program_file(const std::filesystem::path& path) {
    struct stat info {};
    // The test for a regular file is needed because folders usually have the execute permission
    // too.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace skelvane::platform
