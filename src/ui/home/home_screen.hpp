#pragma once
// The home screen, shown on a window's hosts tab: a header with the counts
// and the buttons for a new host and the import of ~/.ssh/config, the search
// and quick-connect row, and the saved hosts as cards grouped by their group.
// It reads the host list and edits the window's two texts; everything else it
// reports for the window to carry out after drawing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "config/hosts.hpp"
#include "ui/home/host_card.hpp"
#include "ui/home/host_list.hpp"

namespace skelvane::ui::home {

struct HomeScreen {
    std::span<const config::HostProfile> hosts;
    // Changes whenever the host list does (see HostListCache).
    std::uint64_t hosts_revision = 0;
    std::string* search = nullptr;
    // Emptied when a quick connection starts.
    std::string* quick_connect = nullptr;
    // Kept by the window from frame to frame.
    HostListCache* cache = nullptr;
};

// What the user asked for in this frame.
struct HomeActions {
    bool new_host = false;
    bool import_ssh_config = false;
    // A valid quick-connect text, as an unsaved profile.
    std::optional<config::HostProfile> quick_connect;
    // The quick-connect text was not valid; it stays for correction.
    bool quick_connect_invalid = false;
    std::optional<CardRequest> card;
};

HomeActions show_hosts_screen(const HomeScreen& screen);

// The search field, the quick-connect field and "Подключиться".
struct SearchRow {
    bool quick_connect_asked = false;
};
SearchRow show_search_row(std::string& search, std::string& quick_connect);

}  // namespace skelvane::ui::home
