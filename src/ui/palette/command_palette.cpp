/*
 * Runs the command palette, a popup that filters entries by a typed query and hands back the
 * chosen action. `show_palette` does one frame: it builds and ranks the entries, reads the keys,
 * draws the backdrop and then the palette window, and closes the state once something was chosen
 * or the backdrop clicked. The phase, query, selection and opening time live in `PaletteState`
 * between frames. The caller carries out the returned action; `run_session_action` covers those
 * that concern one session and reports whether it knew the action.
 */
#include "ui/palette/command_palette.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "i18n/i18n.hpp"
#include "terminal/terminal.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/snippets/snippet_picker.hpp"
#include "ui/style/im_color.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/paint.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui {
namespace {

namespace pa = palette_action;

constexpr float OPEN_SECONDS = 0.16f;
constexpr float ROW_HEIGHT = 40.0f;
constexpr float INNER_MARGIN = 10.0f;
constexpr const char* BACKDROP_NAME = "##command-palette";
constexpr const char* AREA_NAME = "command-palette-area";

// Key repeat is off, so a held arrow key moves the selection by one row.
bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

std::uint8_t scaled_alpha(float alpha) {
    // Clamped before the cast, because converting a float outside the target's range is undefined.
    return static_cast<std::uint8_t>(std::trunc(std::clamp(alpha, 0.0f, 255.0f)));
}

void paint_text_at(ImDrawList& painter, FontSelection font, ImVec2 left_centre, Rgba color, std::string_view text) {
    const ImVec2 size = text_size(font, text);
    draw_text(painter, font, ImVec2(left_centre.x, left_centre.y - size.y * 0.5f), color, text);
}

// Takes up one row's space, reacts to the mouse and paints the entry. `selected` may be changed
// here, while `chosen` is written only on a click and otherwise left as it was.
void draw_row(std::size_t index, const PaletteEntry& entry, float width, std::size_t& selected, const UiPalette& p,
              std::optional<PaletteAction>& chosen) {
    ImGui::PushID(static_cast<int>(index));
    const ImGuiID id = ImGui::GetID("pal-row");
    ImGui::PopID();
    const Response row = allocate(id, ImVec2(width, ROW_HEIGHT), Sense::Click);
    const ImGuiIO& io = ImGui::GetIO();
    // Only a moving mouse selects. Otherwise a pointer resting on a row would take the selection
    // back in each frame and the arrow keys would seem dead.
    if (row.hovered && (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f)) selected = index;
    if (row.clicked) chosen = entry.action;
    // Leaves only after `allocate`, so a row out of sight still keeps its place in the layout.
    if (!row.visible) return;

    ImGui::PushID(static_cast<int>(index));
    // A hovered row lights up as well as the selected one, so two rows can be lit after the arrow
    // keys moved away from the pointer.
    const float highlight = animate_bool(ImGui::GetID("pal-hl"), row.hovered || index == selected, 0.08f);
    ImGui::PopID();
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImRect& r = row.rect;
    if (highlight > 0.0f)
        painter.AddRectFilled(r.Min, r.Max, im_color(fade(p.accent, 0.18f * highlight)), 8.0f);
    const float centre_y = r.GetCenter().y;
    draw_text_centered(painter, font_of(FontFamily::Proportional, 16.0f), ImVec2(r.Min.x + 18.0f, centre_y),
                       p.text_muted, entry.icon);
    // In a row 40 points high the centre is at 20, which puts the label's middle at 13 and the
    // detail's at 29.
    paint_text_at(painter, title_font(14.0f), ImVec2(r.Min.x + 40.0f, centre_y - 7.0f), p.text, entry.label);
    paint_text_at(painter, font_of(FontFamily::Proportional, 12.0f), ImVec2(r.Min.x + 40.0f, centre_y + 9.0f),
                  p.text_muted, entry.detail);
    if (index == selected) {
        const FontSelection font = font_of(FontFamily::Proportional, 13.0f);
        const std::string_view enter = "⏎";
        paint_text_at(painter, font, ImVec2(r.Max.x - 12.0f - text_size(font, enter).x, centre_y), p.text_muted,
                      enter);
    }
}

// The dimmed layer behind the palette; true when it was clicked.
bool palette_backdrop(float eased, bool appearing) {
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport.Pos);
    ImGui::SetNextWindowSize(viewport.Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(BACKDROP_NAME, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar(2);
    ImGuiWindow* backdrop = ImGui::GetCurrentWindow();
    // The dimming grows with the opening: 0 at the start, 55 at an eased value of 0.5, 110 at the
    // end.
    const Rgba dim = black(scaled_alpha(110.0f * eased));
    if (dim.a != 0)
        backdrop->DrawList->AddRectFilled(viewport.Pos,
                                          ImVec2(viewport.Pos.x + viewport.Size.x, viewport.Pos.y + viewport.Size.y),
                                          im_color(dim));
    // A click inside the palette does not count, since the window lying on top is then the hovered
    // one.
    const bool clicked = ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    ImGui::End();
    // Raised only in the opening frame, and before `show_palette` raises the palette window, which
    // thus ends up above it.
    if (appearing) ImGui::BringWindowToDisplayFront(backdrop);
    return clicked;
}

}  // namespace

// Leaves `opened_at` alone; the first frame drawn in the Opening phase sets it.
void PaletteState::open() {
    phase = PalettePhase::Opening;
    query.clear();
    selected = 0;
}

void PaletteState::close() {
    phase = PalettePhase::Closed;
    query.clear();
}

void PaletteState::toggle() {
    if (closed())
        open();
    else
        close();
}

// Draws the contents into the current window. `results` was ranked before the text field ran, so a
// query changed here shows its effect in the next frame.
void show_command_palette(float width, std::string& query, std::size_t& selected,
                          std::span<const ScoredEntry> results, const UiPalette& p,
                          std::optional<PaletteAction>& chosen) {
    {
        ScopedFont font(font_of(FontFamily::Proportional, 17.0f));
        // The field keeps the focus: whenever nothing else is held, it takes
        // it back (the toolkit moves it a frame later).
        if (ImGui::GetActiveID() == 0 && !ImGui::IsAnyMouseDown()) ImGui::SetKeyboardFocusHere();
        const std::string hint = i18n::tr("Поиск серверов, сниппетов и действий…");
        if (text_input(TextEdit{.id = "##palette-query", .text = &query, .hint = hint, .desired_width = width})
                .response.changed)
            selected = 0;
    }
    if (results.empty()) {
        add_space(8.0f);
        label(i18n::tr("Ничего не найдено"), body_font(), p.text_muted);
        add_space(8.0f);
    }
    // Collected apart, so `chosen` keeps its value when no row was clicked.
    std::optional<PaletteAction> clicked;
    for (std::size_t i = 0; i < results.size(); ++i) draw_row(i, results[i].entry, width, selected, p, clicked);
    if (clicked) chosen = std::move(clicked);
    add_space(4.0f);
    label(i18n::tr("↑↓ выбор · ⏎ выполнить · Esc закрыть"), font_of(FontFamily::Proportional, 11.5f), p.text_muted);
}

std::optional<PaletteAction> show_palette(PaletteState& state, const PaletteSources& sources) {
    if (state.closed()) return std::nullopt;
    // Built anew for each frame, so the entries follow the sources while the palette is open.
    std::vector<ScoredEntry> results = rank_palette_entries(build_palette_entries(sources), state.query);
    const std::size_t n = results.size();
    // The list may have shrunk since the last frame: selection 5 with three results becomes 2, and
    // with none 0.
    if (state.selected >= n) state.selected = n == 0 ? 0 : n - 1;

    // Checked before Enter and before any drawing, so Escape wins and the palette is gone in the
    // same frame.
    if (pressed(ImGuiKey_Escape)) {
        state.close();
        return std::nullopt;
    }
    if (n > 0) {
        if (pressed(ImGuiKey_DownArrow)) state.selected = (state.selected + 1) % n;
        // Adding n first keeps the unsigned value from wrapping: with four rows, up from 0 gives
        // 3, as down from 3 gives 0. The check for n > 0 keeps the modulo from dividing by zero.
        if (pressed(ImGuiKey_UpArrow)) state.selected = (state.selected + n - 1) % n;
    }
    std::optional<PaletteAction> chosen;
    // Without results `selected` is 0 and not below n, so Enter does nothing and the palette stays
    // open.
    if ((pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter)) && state.selected < n)
        chosen = results[state.selected].entry.action;

    const bool appearing = state.phase == PalettePhase::Opening;
    const double now = ImGui::GetTime();
    // The animation's clock starts with the first drawn frame, not with `open`, so time between
    // the two doesn't cut it short.
    if (appearing) {
        state.phase = PalettePhase::Open;
        state.opened_at = now;
    }
    const float progress = std::clamp(static_cast<float>((now - state.opened_at) / OPEN_SECONDS), 0.0f, 1.0f);
    if (progress < 1.0f) request_repaint();
    const float eased = ease_out_cubic(progress);

    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    // Leaves 20 points at each side of a narrow window: 500 gives 460, while 640 and more give the
    // full 600.
    const float width = std::min(viewport.Size.x - 40.0f, 600.0f);
    const UiPalette p = ui_palette();
    const bool backdrop_clicked = palette_backdrop(eased, appearing);

    // `width` is that of the contents, so the window starts one margin further left. It slides up
    // from 84 to 70 points below the top as `eased` goes from 0 to 1.
    ImGui::SetNextWindowPos(ImVec2(viewport.Pos.x + viewport.Size.x * 0.5f - width * 0.5f - INNER_MARGIN,
                                   viewport.Pos.y + 70.0f + (1.0f - eased) * 14.0f));
    // Equal least and greatest widths fix the width, while the height follows the number of rows.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width + 2 * INNER_MARGIN, 0.0f), ImVec2(width + 2 * INNER_MARGIN, FLT_MAX));
    if (appearing) ImGui::SetNextWindowFocus();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(INNER_MARGIN, INNER_MARGIN));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(AREA_NAME, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PopStyleVar(2);
    ImGuiWindow* area = ImGui::GetCurrentWindow();
    if (appearing) ImGui::BringWindowToDisplayFront(area);
    ImDrawList& painter = *area->DrawList;
    const ImRect rect = area->Rect();
    // The shadow reaches beyond the window, whose own clipping would cut it off, so the whole
    // viewport is opened for it. Painted before the contents to lie beneath them.
    painter.PushClipRect(viewport.Pos, ImVec2(viewport.Pos.x + viewport.Size.x, viewport.Pos.y + viewport.Size.y));
    paint_shadow(painter, rect, 14.0f, Shadow{0.0f, 20.0f, 50.0f, 0.0f, black(scaled_alpha(140.0f * eased))});
    paint_frame_rect(painter, rect, 14.0f, fade(p.surface, eased), 1.0f, fade(p.surface_hover, eased));
    painter.PopClipRect();

    std::optional<PaletteAction> clicked;
    show_command_palette(width, state.query, state.selected, results, p, clicked);
    ImGui::End();

    if (clicked) chosen = std::move(clicked);  // a click wins over Enter
    // A click on the backdrop alone closes the palette and returns no action.
    if (chosen || backdrop_clicked) state.close();
    return chosen;
}

// Returns true when the action was one of those handled here, even if it had no effect, and false
// to leave it to the caller.
bool run_session_action(const PaletteAction& action, Session& active, std::span<const config::Snippet> snippets,
                        const session::SessionContext& ctx) {
    if (const auto* view = std::get_if<pa::OpenView>(&action)) {
        active.set_view(view->view, ctx);
    } else if (std::holds_alternative<pa::TerminalSearch>(action)) {
        active.search = std::string();
        // Reset with the text, so a failed earlier search doesn't mark the new one.
        active.search_no_match = false;
        active.search_focus = true;
    } else if (const auto* run = std::get_if<pa::RunSnippet>(&action)) {
        const auto snippet = std::ranges::find(snippets, run->snippet, &config::Snippet::id);
        // The action holds just the snippet's id, and the snippet may be missing from the list by
        // now; then nothing is sent, but the action still counts as handled.
        if (snippet == snippets.end()) return true;
        terminal::scroll_to_bottom(active.terminal);
        active.send_input(snippets::snippet_input_bytes(snippet->command, snippet->run));
        // Asks for the focus to go to the terminal, as the palette's text field held it until now.
        active.focus_terminal = true;
    } else if (std::holds_alternative<pa::Disconnect>(action)) {
        active.close(ctx);
        // Set after `close`, so that this state is the one that remains.
        active.state = connection_state::Disconnected{i18n::tr("Отключено")};
    } else if (std::holds_alternative<pa::Reconnect>(action)) {
        active.connect(ctx);
    } else {
        return false;
    }
    return true;
}

}  // namespace skelvane::ui
