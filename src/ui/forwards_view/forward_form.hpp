#pragma once
// The form that edits one port forward, shared by the forwards panel of a
// session and the host editor: the kind, the listen address and, except for
// SOCKS5 forwards, the destination. It has no control for starting the
// forward automatically; the callers draw what surrounds it.
#include <string>
#include <string_view>

#include <imgui.h>

#include "config/hosts.hpp"
#include "ui/widgets/form_grid.hpp"

namespace skelvane::ui::forwards_view {

// The rows of the form in the caller's grid; edits `forward` in place.
void forward_form(FormGrid& grid, config::PortForward& forward);
// The form in a grid of its own (10 points between the columns, 6 between
// the rows) under `id`.
void forward_form_grid(ImGuiID id, config::PortForward& forward);

// What a forward of this kind does, for the line under the form; translated.
std::string forward_kind_explanation(config::ForwardKind kind);

}  // namespace skelvane::ui::forwards_view
