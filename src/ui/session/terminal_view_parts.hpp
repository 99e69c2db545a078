#pragma once
// The steps of one terminal view frame, shared by its source files.
#include <imgui.h>
#include <imgui_internal.h>

#include "style/themes.hpp"
#include "terminal/key_encoder.hpp"
#include "ui/session/terminal_view.hpp"

namespace skelvane::ui::term_view {

struct Geometry {
    ImRect view;
    ImVec2 grid_origin;  // top left of cell (0, 0)
    ImVec2 cell;         // width, height
    float font_size = 14.0f;        // points
    float pixels_per_point = 1.0f;  // the framebuffer's scale
    int columns = 2;
    int rows = 1;
};

// The framebuffer pixels of a point in the current context.
float pixels_per_point();

struct PointerCell {
    int column = 0;
    int line = 0;  // viewport row
    bool right_half = false;
};

// The cell under a point, clamped to the grid.
PointerCell cell_at(const Geometry& geometry, ImVec2 point);

terminal::Modifiers current_modifiers();

// Keys, text and clipboard shortcuts of this frame, while the view has
// the keyboard. True when any input was produced.
bool handle_keyboard(Session& session, TermViewOutput& out);
// The zoom shortcuts of this frame; 1 when none.
float zoom_keys();

void paint(ImDrawList& painter, const Session& session, const Geometry& geometry, const style::Theme& theme,
           bool focused);

}  // namespace skelvane::ui::term_view
