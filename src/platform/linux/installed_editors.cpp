// The editors and terminal emulators of Linux desktops, and where programs
// live there.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/installed_editors.hpp"
#include "platform/programs.hpp"
#include "platform/user_folders.hpp"

namespace skelvane::platform {
namespace {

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

}  // namespace

const EditorTable& editor_table() {
    static const EditorTable table{EDITORS, TERMINALS};
    return table;
}

std::vector<std::filesystem::path> editor_search_dirs() {
    if (const char* dirs = std::getenv("SKELVANE_EDITOR_SEARCH_DIRS")) return split_path_list(dirs, true);

    // Entries of PATH that are empty would mean the current folder: those
    // are left out, as is every folder already listed.
    std::vector<std::filesystem::path> folders = path_folders();
    for (std::string_view usual : USUAL_FOLDERS) folders.emplace_back(usual);
    if (auto home = home_folder()) {
        folders.push_back(*home / ".local/bin");
        folders.push_back(*home / ".local/share/flatpak/exports/bin");
    }
    std::vector<std::filesystem::path> unique;
    for (auto& folder : folders)
        if (std::ranges::find(unique, folder) == unique.end()) unique.push_back(std::move(folder));
    return unique;
}

}  // namespace skelvane::platform
