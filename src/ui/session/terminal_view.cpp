// One frame of the terminal view: size, focus, keyboard, zoom, wheel,
// mouse reports or selection, then the paint.
#include "ui/session/terminal_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/session/terminal_view_parts.hpp"
#include "ui/terminal_glyphs/glyph_cache.hpp"

namespace skelvane::ui {

using namespace term_view;

namespace {

// floor(value / step), saturated into [minimum, int max].
int cells_in(float value, float step, int minimum) {
    // The negated comparison also sends NaN to the minimum. The upper test comes before the cast
    // because converting a float beyond int's range is undefined.
    const float n = std::floor(value / step);
    if (!(n >= static_cast<float>(minimum))) return minimum;
    if (n >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(n);
}

// Metrics are asked for in pixels and returned in points. Font size 14 at scale 2 is measured at
// 28, and a 17 pixel wide cell becomes 8.5 points.
ImVec2 cell_size_of(float font_size, float pixels_per_point) {
    const CellMetrics grid = terminal_glyph_cache().metrics(font_size * pixels_per_point);
    return ImVec2(grid.width / pixels_per_point, grid.height / pixels_per_point);
}

// The keyboard belongs to the view while it is the toolkit's active item.
bool take_keyboard(Session& session, bool hovered, ImGuiID id) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.CurrentWindow;
    const bool clicked_here = hovered && (g.IO.MouseClicked[0] || g.IO.MouseClicked[1]);
    // The exchange stands first so that a focus request is used up even when a click would have
    // been enough. A right click takes the keyboard as well as a left one.
    const bool want = std::exchange(session.focus_terminal, false) || clicked_here;
    if (want && g.ActiveId != id) {
        ImGui::SetActiveID(id, window);
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
    } else if (g.ActiveId == id && g.IO.MouseClicked[0] && !hovered) {
        ImGui::ClearActiveID();
    }
    const bool active = g.ActiveId == id;
    if (active) {
        // The toolkit drops an active item that is not kept alive in each frame.
        ImGui::KeepAliveID(id);
        // Tab, the arrows and Escape are the terminal's, not navigation's.
        g.ActiveIdUsingNavDirMask = ~ImU32{0};
        g.ActiveIdUsingNavInputMask |= 1 << ImGuiNavInput_Cancel;
        for (ImGuiKey key : {ImGuiKey_Home, ImGuiKey_End, ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Tab,
                             ImGuiKey_Escape})
            g.ActiveIdUsingKeyInputMask |= ImU64{1} << key;
        // While the left button is up, other widgets can still be hovered and clicked although
        // this view is active. During a drag they stay out of it.
        g.ActiveIdAllowOverlap = !g.IO.MouseDown[0];
        // Asks for text input the way a text field does, so that typed characters keep arriving.
        g.WantTextInputNextFrame = 1;
    }
    return active;
}

void handle_wheel(Session& session, const Geometry& geometry, bool hovered, bool shift, TermViewOutput& out) {
    ImGuiIO& io = ImGui::GetIO();
    // Ctrl with the wheel is the zoom, handled in draw_terminal().
    if (!hovered || io.MouseWheel == 0.0f || io.KeyCtrl) return;
    auto& state = session.term_view;
    // Fine wheel steps add up across frames. Three moves of 0.4 make 1.2: one line is scrolled on
    // the third and about 0.2 is kept. Truncation treats both directions alike.
    state.wheel_rest += io.MouseWheel;
    const int n = static_cast<int>(std::trunc(state.wheel_rest));
    if (n == 0) return;
    state.wheel_rest -= static_cast<float>(n);
    terminal::Terminal& term = session.terminal;
    const auto& modes = term.modes();
    // Shift takes the wheel back from an application that asked for mouse reports.
    if (!modes.mouse_reporting() || shift) {
        // On the alternate screen, in this mode, each wheel step is sent as an arrow key instead
        // of moving the display.
        if (modes.alt_screen && modes.alternate_scroll) {
            const auto key = n > 0 ? terminal::Key::ArrowUp : terminal::Key::ArrowDown;
            if (auto arrow = terminal::encode_key(key, {}, modes, false))
                for (int i = 0; i < std::abs(n); ++i) out.bytes += arrow->bytes;
        } else {
            term.scroll_display(n);
        }
        return;
    }
    // Each step is a press of its own, with no release to follow.
    const PointerCell at = cell_at(geometry, io.MousePos);
    const auto button = n > 0 ? terminal::MouseButton::WheelUp : terminal::MouseButton::WheelDown;
    for (int i = 0; i < std::abs(n); ++i)
        if (auto report = terminal::mouse_report(button, terminal::MouseAction::Press, at.column, at.line,
                                                 current_modifiers(), modes))
            out.bytes += *report;
}

// Buttons and motion for an application that asked for mouse reports.
void report_mouse(Session& session, const Geometry& geometry, bool hovered, TermViewOutput& out) {
    ImGuiIO& io = ImGui::GetIO();
    auto& state = session.term_view;
    const auto& modes = session.terminal.modes();
    const PointerCell at = cell_at(geometry, io.MousePos);
    // A cell of the view, not adjusted for scrolling, unlike the grid points used for selection.
    const TerminalViewState::CellPos cell{at.column, at.line};
    const auto mods = current_modifiers();
    // The toolkit's buttons 0, 1, 2 are primary, secondary, middle.
    constexpr std::uint8_t kCodes[3] = {0, 2, 1};
    for (int b = 0; b < 3; ++b) {
        const auto code = kCodes[b];
        const auto button = static_cast<terminal::MouseButton>(code);
        // A press must start over the view, but the release of the recorded button is accepted
        // anywhere, reported at the nearest cell. The button is recorded even when the modes yield
        // no report.
        if (io.MouseClicked[b] && hovered) {
            if (auto report =
                    terminal::mouse_report(button, terminal::MouseAction::Press, at.column, at.line, mods, modes))
                out.bytes += *report;
            state.pressed_button = code;
            state.last_report_cell = cell;
        } else if (io.MouseReleased[b] && state.pressed_button == code) {
            if (auto report =
                    terminal::mouse_report(button, terminal::MouseAction::Release, at.column, at.line, mods, modes))
                out.bytes += *report;
            // 255 stands for no button held.
            state.pressed_button = 255;
            state.last_report_cell = cell;
        }
    }
    // Motion is reported only with a button held and only when the pointer enters another cell,
    // not for each small movement.
    if (state.pressed_button != 255 && state.last_report_cell != cell) {
        if (auto report = terminal::mouse_report(static_cast<terminal::MouseButton>(state.pressed_button),
                                                 terminal::MouseAction::Motion, at.column, at.line, mods, modes))
            out.bytes += *report;
        state.last_report_cell = cell;
    }
}

void select_with_mouse(Session& session, const Geometry& geometry, bool hovered, bool copy_on_select,
                       TermViewOutput& out) {
    ImGuiIO& io = ImGui::GetIO();
    auto& state = session.term_view;
    terminal::Terminal& term = session.terminal;
    // Forgets a button held for mouse reports, so that no stale release or motion is sent when
    // reporting resumes.
    state.pressed_button = 255;
    const PointerCell at = cell_at(geometry, io.MousePos);
    const int offset = term.display_offset();
    // Selections use grid lines so that they stay with their text while the view scrolls. Row 2 in
    // a view scrolled back by 5 is line -3, in the history.
    const terminal::GridPoint point{at.line - offset, at.column};
    const auto side = at.right_half ? terminal::Side::Right : terminal::Side::Left;
    auto copy_selection = [&] {
        if (!copy_on_select || !term.selection()) return;
        if (auto text = term.selection_text(); !text.empty()) out.copy = std::move(text);
    };

    if (io.MouseClicked[0] && hovered) {
        const TerminalViewState::CellPos cell{point.column, point.line};
        // A click continues the series only on the same cell and within the toolkit's double-click
        // time of the previous one. After a drag the count is 0, so the next press starts again at
        // 1.
        const bool again = state.click_count > 0 && state.last_click_cell == cell &&
                           io.MouseClickedTime[0] - state.last_click_time <= io.MouseDoubleClickTime;
        state.click_count = again ? state.click_count + 1 : 1;
        state.last_click_time = io.MouseClickedTime[0];
        state.last_click_cell = cell;
        state.press_cell = cell;
        state.press_right_half = at.right_half;
        // The second click selects a word and the third whole lines, at the press and not the
        // release. They are copied at once, since the release below copies only drags.
        if (state.click_count == 2 || state.click_count == 3) {
            const auto type = state.click_count == 2 ? terminal::SelectionType::Semantic : terminal::SelectionType::Lines;
            term.start_selection(type, point, side);
            term.update_selection(point, side);
            copy_selection();
        }
    }
    // Begins once the pointer passes the toolkit's drag threshold, but anchors at the cell and
    // half where the button went down. The count of 1 keeps a small movement during a double click
    // from replacing the word selection.
    if (state.press_cell && io.MouseDown[0] && !state.selecting && ImGui::IsMouseDragging(0) && state.click_count == 1) {
        const auto start = *state.press_cell;
        term.start_selection(terminal::SelectionType::Simple, {start.line, start.column},
                             state.press_right_half ? terminal::Side::Right : terminal::Side::Left);
        state.selecting = true;
        state.click_count = 0;  // a drag is no first click
    }
    // Above or below the grid the display scrolls one line in each frame.
    if (state.selecting && io.MouseDown[0]) {
        if (io.MousePos.y < geometry.grid_origin.y)
            term.scroll_display(1);
        else if (io.MousePos.y >= geometry.grid_origin.y + geometry.cell.y * static_cast<float>(geometry.rows))
            term.scroll_display(-1);
        const PointerCell now = cell_at(geometry, io.MousePos);
        // Reads the display offset again, because the scrolling above may have changed it since
        // `offset` was taken.
        term.update_selection({now.line - term.display_offset(), now.column},
                              now.right_half ? terminal::Side::Right : terminal::Side::Left);
    }
    // The release counts wherever the pointer is. A drag ends and may be copied, a plain click
    // clears the selection, and a double or triple click leaves its selection standing.
    if (io.MouseReleased[0] && state.press_cell) {
        if (state.selecting) {
            state.selecting = false;
            copy_selection();
        } else if (state.click_count == 1) {
            term.clear_selection();
        }
        state.press_cell.reset();
    }
    // A right click copies selected text whatever copy_on_select says, then clears the selection.
    // With nothing to copy it leaves a focus request for the next frame, as take_keyboard() has
    // already run in this one.
    if (io.MouseClicked[1] && hovered) {
        std::string text = term.selection() ? term.selection_text() : std::string();
        if (!text.empty()) {
            out.copy = std::move(text);
            term.clear_selection();
        } else {
            session.focus_terminal = true;
        }
    }
}

}  // namespace

namespace term_view {

// Falls back to 1 without a toolkit context or a usable scale, so that callers can divide by it.
float pixels_per_point() {
    if (!ImGui::GetCurrentContext()) return 1.0f;
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    return scale > 0.0f ? scale : 1.0f;
}

// Points outside the grid map to its nearest edge cell, which lets drags and releases go on beyond
// the view. It needs at least one column and one row. An x of 3.7 cells gives column 3, right
// half.
PointerCell cell_at(const Geometry& geometry, ImVec2 point) {
    const float x = (point.x - geometry.grid_origin.x) / geometry.cell.x;
    const float y = (point.y - geometry.grid_origin.y) / geometry.cell.y;
    PointerCell cell;
    cell.column = std::clamp(static_cast<int>(std::floor(x)), 0, geometry.columns - 1);
    cell.line = std::clamp(static_cast<int>(std::floor(y)), 0, geometry.rows - 1);
    cell.right_half = x - std::floor(x) >= 0.5f;
    return cell;
}

}  // namespace term_view

ImVec2 terminal_cell_size(float font_size) { return cell_size_of(font_size, pixels_per_point()); }

// Runs one frame and returns what the caller must act on: bytes to send, text to copy, a new size
// or a zoom. The order matters: the size fixes the grid that the mouse code uses, focus decides
// whether keys are read, and painting last shows the effects of this frame's input.
TermViewOutput draw_terminal(Session& session, const TermViewSettings& settings) {
    TermViewOutput out;
    const style::Theme& theme = settings.theme ? *settings.theme : style::theme_or_default("");
    terminal::Terminal& term = session.terminal;
    ImGuiIO& io = ImGui::GetIO();

    // 1. Size.
    Geometry geometry;
    geometry.font_size = settings.font_size;
    geometry.pixels_per_point = pixels_per_point();
    geometry.cell = cell_size_of(geometry.font_size, geometry.pixels_per_point);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 size(std::max(avail.x, 2 * geometry.cell.x), std::max(avail.y, geometry.cell.y));
    const ImGuiID id = ImGui::GetID("terminal-view");
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Read before ItemSize(), which moves the layout cursor past the view.
    const ImVec2 top_left = window->DC.CursorPos;
    ImGui::ItemSize(size);
    geometry.view = ImRect(top_left, ImVec2(top_left.x + size.x, top_left.y + size.y));
    ImGui::ItemAdd(geometry.view, id);
    geometry.grid_origin = ImVec2(geometry.view.Min.x + kTerminalPadding, geometry.view.Min.y + kTerminalPadding);
    geometry.columns = cells_in(size.x - 2 * kTerminalPadding, geometry.cell.x, 2);
    geometry.rows = cells_in(size.y - 2 * kTerminalPadding, geometry.cell.y, 1);
    // Only a real change of size is reported. The counts are then read back from the terminal, so
    // that painting and hit tests match the grid it holds.
    if (terminal::resize_terminal(term, static_cast<std::size_t>(geometry.columns),
                                  static_cast<std::size_t>(geometry.rows)))
        out.resized = {static_cast<std::uint32_t>(term.columns()), static_cast<std::uint32_t>(term.rows())};
    geometry.columns = static_cast<int>(term.columns());
    geometry.rows = static_cast<int>(term.rows());

    // 2. Focus.
    // Over the view and not under a pop-up or the search bar; a click here
    // counts even while another field still has the keyboard.
    const bool hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                         geometry.view.Contains(io.MousePos);
    const bool focused = take_keyboard(session, hovered, id);
    term.set_focused(focused);

    // 3. Keyboard.
    if (focused) {
        const std::size_t before = out.bytes.size();
        // Handled input returns the view to the live screen, but only input that produced bytes
        // clears the selection. Pasting an empty clipboard, for example, leaves it.
        if (handle_keyboard(session, out)) {
            term.scroll_to_bottom();
            if (out.bytes.size() > before) term.clear_selection();
        }
    }

    // 4. Zoom: Ctrl+wheel over the view, the zoom keys while focused.
    if (hovered && io.KeyCtrl && io.MouseWheel != 0.0f) out.zoom = std::pow(1.1f, io.MouseWheel);
    // A zoom key overrides the wheel. A result of 1 means no zoom key was pressed, while 0, from
    // Ctrl+0, is passed on as it is.
    if (focused)
        if (float keys = zoom_keys(); keys != 1.0f) out.zoom = keys;

    // 5 to 8. Wheel, then mouse reports or selection.
    const bool shift = io.KeyShift;
    handle_wheel(session, geometry, hovered, shift, out);
    // Holding Shift gives the mouse to selection even while the application wants reports. The
    // wheel comes first, so selection sees the scrolled offset.
    if (term.modes().mouse_reporting() && !shift)
        report_mouse(session, geometry, hovered, out);
    else
        select_with_mouse(session, geometry, hovered, settings.copy_on_select, out);

    // 9. Paint.
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.PushClipRect(geometry.view.Min, geometry.view.Max, true);
    paint(painter, session, geometry, theme, focused);
    painter.PopClipRect();
    return out;
}

}  // namespace skelvane::ui
