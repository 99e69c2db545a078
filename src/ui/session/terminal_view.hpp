#pragma once
// The widget that shows a session's terminal and turns the user's keyboard
// and mouse into bytes for the shell, selections, copies, scrolling and font
// zoom requests. It paints the grid itself, every frame: merged backgrounds,
// glyphs from the terminal's own glyph cache, underlines, the cursor and a
// scroll indicator.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <imgui.h>

#include "style/themes.hpp"
#include "ui/session/session.hpp"

namespace skelvane::ui {

struct TermViewSettings {
    const style::Theme* theme = nullptr;  // null: the default theme
    float font_size = 14.0f;              // points
    bool copy_on_select = false;
    bool option_as_meta = false;  // carried along; keys do not consult it
};

struct TermViewOutput {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> resized;  // columns, rows
    std::string bytes;
    std::optional<std::string> copy;
    float zoom = 1.0f;  // 1: none; 0: back to the default size; else a factor
};

// The space between the view's edge and the grid, on every side.
inline constexpr float kTerminalPadding = 6.0f;

// Fills the space left in the current window.
TermViewOutput draw_terminal(Session& session, const TermViewSettings& settings);

// The grid's cell size in points for a font size.
ImVec2 terminal_cell_size(float font_size);

}  // namespace skelvane::ui
