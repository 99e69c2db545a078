#pragma once
// The forwards of one session tab: each with its live state (starting, its
// open connections and traffic, or why it failed) and a button that stops
// it, then the form for a new forward and the button that starts it. It
// draws from the session's entries and reports what the user asked for; the
// session carries it out after drawing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/hosts.hpp"
#include "forward/forward_stats.hpp"
#include "forward/running_forward.hpp"
#include "ui/style/palette.hpp"

namespace skelvane::ui::forwards_view {

// One forward entry of the session, as the panel reads it.
struct ForwardRow {
    std::uint64_t id = 0;
    const config::PortForward* spec = nullptr;
    bool starting = false;
    // The counters of the running forward; null when it is not running.
    const forward::ForwardStats* stats = nullptr;
    const std::string* error = nullptr;
};

// Rows over a list of entries with the fields id, spec, starting, running
// (a pointer to the RunningForward) and last_error (an optional text).
template <class Entries>
std::vector<ForwardRow> forward_rows(const Entries& entries) {
    std::vector<ForwardRow> rows;
    for (const auto& entry : entries)
        rows.push_back({entry.id, &entry.spec, entry.starting, entry.running ? entry.running->stats().get() : nullptr,
                        entry.last_error ? &*entry.last_error : nullptr});
    return rows;
}

// The state line of a row and its colour: the first that applies of
// starting, running and failed.
struct ForwardStatus {
    std::string text;
    Rgba colour;
};
ForwardStatus forward_status(const ForwardRow& row, const UiPalette& p);

struct ForwardsPanel {
    std::uint64_t session_id = 0;  // salts the form's ids
    std::span<const ForwardRow> rows;
    config::PortForward* new_forward = nullptr;  // edited in place
    bool connected = false;
};

struct ForwardsPanelActions {
    // The ✖ of this entry was clicked: remove it, which stops its forward.
    std::optional<std::uint64_t> stop;
    // "Запустить" was clicked: start a forward of this copy of the form.
    std::optional<config::PortForward> start;
};

// The panel at the cursor; asks for another frame within 500 ms so the
// counters move while nothing else happens.
ForwardsPanelActions show_forwards_panel(const ForwardsPanel& panel);

// "🔀 Порты · {running}" while forwards run, else "🔀 Порты".
std::string ports_button_caption(std::span<const ForwardRow> rows);
// The session toolbar's ports button with the panel as its drop-down.
ForwardsPanelActions ports_button(const ForwardsPanel& panel);

}  // namespace skelvane::ui::forwards_view
