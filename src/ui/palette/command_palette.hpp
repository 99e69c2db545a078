#pragma once
// The command palette of a window: a search field over the best twelve of
// everything the window can do, in a modal that slides in from the top.
// Ctrl+Shift+K opens and closes it (the window reads the shortcut and calls
// toggle); Escape and a click outside close it; Enter or a click on a row
// closes it and hands the row's action to the window.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "session/session_context.hpp"
#include "ui/palette/palette_entries.hpp"
#include "ui/style/palette.hpp"

namespace skelvane::ui {

enum class PalettePhase : std::uint8_t { Closed, Opening, Open };

// The `palette` field of a window record.
struct PaletteState {
    PalettePhase phase = PalettePhase::Closed;
    // The input clock when it was first drawn; drives the opening.
    double opened_at = 0.0;
    std::string query;
    std::size_t selected = 0;

    bool closed() const { return phase == PalettePhase::Closed; }
    // Opening starts with an empty query on the first row.
    void open();
    // Closing drops the query.
    void close();
    void toggle();
};

// The palette's body inside its frame: the search field, the rows (or
// "Ничего не найдено") and the help line. A click on a row writes its action
// into `chosen`; hovering a row while the pointer moves selects it.
void show_command_palette(float width, std::string& query, std::size_t& selected,
                          std::span<const ScoredEntry> results, const UiPalette& colours,
                          std::optional<PaletteAction>& chosen);

// One frame of an open palette (nothing while closed): builds and ranks the
// entries, reads Escape, the arrows and Enter, draws, and closes when an
// action is chosen or the backdrop is clicked. Returns the chosen action.
std::optional<PaletteAction> show_palette(PaletteState& state, const PaletteSources& sources);

// Carries out the actions on the active session: OpenView, TerminalSearch,
// RunSnippet (a snippet that is gone does nothing), Disconnect, Reconnect.
// False for the actions that are the window's or the application's.
bool run_session_action(const PaletteAction& action, Session& active, std::span<const config::Snippet> snippets,
                        const session::SessionContext& ctx);

}  // namespace skelvane::ui
