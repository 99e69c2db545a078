#pragma once
// The monitor view of a session tab, drawn from the session's monitor state:
// a waiting screen until the first sample, an error screen while sampling
// has only failed, else the host's header, the CPU, memory, network and load
// cards, the disks with swap, and the busiest processes.
#include <cstdint>

#include "monitor/monitor_state.hpp"

namespace skelvane::ui::monitor_view {

// Fills the space left in the current window. Ids are salted with the
// session id. While the cards' values move toward new figures another frame
// is asked for after 33 ms; between samples the view asks for none.
void show_monitor(const monitor::MonitorState& state, std::uint64_t session_id);

// 4 when the width left for the cards (the available width less 4) is
// above 1000 points, else 2.
int monitor_columns(float available_width);

}  // namespace skelvane::ui::monitor_view
