#pragma once
// The command palette's list: everything the user can do from the keyboard
// in this window, built anew every frame while the palette is open, scored
// against the query with fuzzy_score and cut to the best twelve.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/hosts.hpp"
#include "config/snippets.hpp"
#include "core/uuid.hpp"
#include "ui/session/session.hpp"

namespace skelvane::ui {

// What a row of the palette does; the window carries it out.
namespace palette_action {
struct ConnectHost {
    Uuid host;
    ViewMode view = ViewMode::Terminal;
    bool operator==(const ConnectHost&) const = default;
};
struct OpenView {
    ViewMode view = ViewMode::Terminal;
    bool operator==(const OpenView&) const = default;
};
struct RunSnippet {
    Uuid snippet;
    bool operator==(const RunSnippet&) const = default;
};
struct SetTheme {
    std::string_view theme;  // the static name of a built-in theme
    bool operator==(const SetTheme&) const = default;
};
// Actions without data.
#define SKELVANE_PALETTE_TAG(Name) \
    struct Name {                  \
        bool operator==(const Name&) const = default; \
    }
SKELVANE_PALETTE_TAG(TerminalSearch);
SKELVANE_PALETTE_TAG(Disconnect);
SKELVANE_PALETTE_TAG(Reconnect);
SKELVANE_PALETTE_TAG(MoveToNewWindow);
SKELVANE_PALETTE_TAG(ShowHome);
SKELVANE_PALETTE_TAG(NewServer);
SKELVANE_PALETTE_TAG(OpenNewWindow);
SKELVANE_PALETTE_TAG(ManageSnippets);
SKELVANE_PALETTE_TAG(OpenSettings);
#undef SKELVANE_PALETTE_TAG
}  // namespace palette_action

using PaletteAction =
    std::variant<palette_action::ConnectHost, palette_action::OpenView, palette_action::TerminalSearch,
                 palette_action::RunSnippet, palette_action::Disconnect, palette_action::Reconnect,
                 palette_action::MoveToNewWindow, palette_action::ShowHome, palette_action::NewServer,
                 palette_action::OpenNewWindow, palette_action::ManageSnippets, palette_action::OpenSettings,
                 palette_action::SetTheme>;

struct PaletteEntry {
    std::string label;  // translated
    std::string detail;
    PaletteAction action;
    std::string_view icon;
};

struct ScoredEntry {
    PaletteEntry entry;
    std::int32_t score = 0;
};

inline constexpr std::size_t PALETTE_ROWS = 12;

// What the list is built from.
struct PaletteSources {
    // The window's active session, when its tab is shown.
    const Session* active = nullptr;
    std::span<const config::HostProfile> hosts;
    std::span<const config::Snippet> snippets;
    // Whether sessions have a file view to show; without one no entry offers it.
    bool files_view = true;
};

// In order: the active session's entries, three per saved host, the fixed
// entries, one per built-in theme.
std::vector<PaletteEntry> build_palette_entries(const PaletteSources& sources);

// Scores "{label} {detail}"; nothing when the query does not match.
std::optional<ScoredEntry> filter_palette_entries(PaletteEntry entry, std::string_view query);

// Highest score first; equal scores keep their building order.
void sort_by_score(std::vector<ScoredEntry>& entries);

// The entries that match, best first, at most PALETTE_ROWS.
std::vector<ScoredEntry> rank_palette_entries(std::vector<PaletteEntry> entries, std::string_view query);

}  // namespace skelvane::ui
