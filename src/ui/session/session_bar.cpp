// The session bar: view switcher, connection status and the buttons that
// disconnect, reconnect, open a new shell, manage forwards and search.
#include "ui/session/session_bar.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "config/labels.hpp"
#include "i18n/i18n.hpp"
#include "ui/forwards_view/forwards_panel.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/segmented_control.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

using i18n::tr;

namespace {

// The colour follows the position of the active alternative in the ConnectionState variant, so
// reordering that variant's alternatives changes the colours without a compile error.
Rgba status_colour(const ConnectionState& state, const UiPalette& p) {
    switch (state.index()) {
        case 0: return p.warning;
        case 1: return p.success;
        case 2: return p.danger;
        default: return p.text_muted;
    }
}

// Failed and Disconnected carry a text; the remaining states give an empty string. The bar asks
// for it once connecting and connected are both ruled out.
std::string state_text(const ConnectionState& state) {
    if (auto* failed = std::get_if<connection_state::Failed>(&state)) return failed->text;
    if (auto* closed = std::get_if<connection_state::Disconnected>(&state)) return closed->text;
    return {};
}

// The views a tab can show.
std::vector<Segment<ViewMode>> view_segments() {
    return {{ViewMode::Terminal, tr("⌨ Терминал")}, {ViewMode::Files, tr("📁 Файлы")}, {ViewMode::Monitor, tr("📊 Монитор")}};
}

// The buttons on the right, in the order they stand from left to right.
struct RightButtons {
    bool search = false;
    bool snippets = false;
    bool ports = false;
    bool new_shell = false;
    bool disconnect = false;
    bool reconnect = false;
};

// Pure choice of buttons with no drawing, so that the width can be measured before anything is
// placed. While connecting, all flags stay false and the right side is empty. Connected in the
// files view with a shell open gives ports and disconnect alone.
RightButtons right_buttons(const Session& s, bool snippets) {
    RightButtons b;
    if (s.connected()) {
        b.disconnect = true;
        b.new_shell = !s.shell_open;
        b.ports = true;
        b.search = s.view == ViewMode::Terminal;
        b.snippets = snippets && s.view == ViewMode::Terminal;
    } else if (!s.connecting()) {
        b.reconnect = true;
    }
    return b;
}

constexpr float kSearchButton = 30.0f;
constexpr float kCompactBelow = 720.0f;

// Must use the same flags, captions and button kinds as the drawing code at the end of
// session_bar: the result fixes where the first button starts, so a difference shifts the whole
// group off the right edge.
float right_width(const RightButtons& b, const std::string& ports_caption) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    float width = 0.0f;
    // The gap is added before each button but the first. Buttons of 100 and 120 with a gap of 8
    // give 100, then 100 + 120 + 8 = 228.
    auto add = [&](float w) { width += w + (width > 0.0f ? gap : 0.0f); };
    if (b.search) add(kSearchButton);
    if (b.snippets) add(button_width(tr("⚡ Сниппеты…")));
    if (b.ports) add(button_width(ports_caption));
    if (b.new_shell) add(button_width(tr("Новый shell")));
    if (b.disconnect) add(button_width(tr("Отключиться")));
    if (b.reconnect) add(primary_button_width(tr("⟳ Переподключиться")));
    return width;
}

// The snippets button with the picker as its pop-up.
std::optional<snippets::SnippetPick> snippets_button(const SnippetSource& source) {
    const UiPalette p = ui_palette();
    // Hashed with the ID stack, on which session_bar has pushed the session's id, so two sessions
    // do not share one pop-up. Opening and beginning the pop-up must both use this value.
    const ImGuiID popup = ImGui::GetID("snippets");
    const Response button = secondary_button(tr("⚡ Сниппеты…"));
    if (button.clicked) ImGui::OpenPopupEx(popup);
    std::optional<snippets::SnippetPick> pick;
    place_dropdown(popup, button.rect);
    if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings)) {
        pick = snippets::show_snippet_picker(*source.search, source.snippets, source.connected_sessions,
                                             *source.to_all, p.text, p.text_muted);
        if (pick) ImGui::CloseCurrentPopup();
        close_popup_on_escape();
        ImGui::EndPopup();
    }
    return pick;
}

}  // namespace

std::optional<snippets::SnippetPick> session_bar(Session& s, const session::SessionContext& ctx,
                                                 const SnippetSource* snippet_source) {
    std::optional<snippets::SnippetPick> pick;
    const UiPalette p = ui_palette();
    ImGui::PushID(static_cast<int>(s.id));
    // Both are read before the first widget, because drawing moves the cursor and shrinks the
    // available region. The address and the right-hand buttons are laid out from them.
    const float bar_left = ImGui::GetCursorPosX();
    const float bar_width = ImGui::GetContentRegionAvail().x;

    // View switcher.
    const auto segments = view_segments();
    // The control edits a copy. The session's own view is left for set_view to change, which can
    // then still see the old one.
    ViewMode view = s.view;
    ImGui::PushID("segmented");
    // Icons alone (their names as tooltips) where the bar is narrow.
    if (segmented_control<ViewMode>(view, segments, bar_width < kCompactBelow)) {
        s.set_view(view, ctx);
        request_repaint();
    }
    ImGui::PopID();

    // Connection status, centred on the switcher's row.
    const float row_middle = (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f;
    auto on_row = [&](float height) {
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, std::floor(row_middle - height * 0.5f)));
    };
    const float text_height = text_size(body_font(), "Ag").y;
    on_row(10.0f);
    status_dot(status_colour(s.state, p));
    if (s.connecting()) {
        on_row(14.0f);
        spinner(14.0f);
        on_row(text_height);
        label(tr("Подключение…"), body_font(), p.text);
    } else {
        on_row(text_height);
        label(s.connected() ? tr("Подключено") : elide(body_font(), one_line(state_text(s.state)), bar_width * 0.4f),
              body_font(), p.text);
    }

    const auto rows = forwards_view::forward_rows(s.forwards);
    const std::string ports_caption = forwards_view::ports_button_caption(rows);
    // Both pointers are dereferenced when the picker is shown, so without either of them the
    // button is left out. This check also guards the dereference of snippet_source further down.
    const bool has_snippets = snippet_source && snippet_source->search && snippet_source->to_all;
    const RightButtons buttons = right_buttons(s, has_snippets);
    const float right = right_width(buttons, ports_caption);
    // Space between the status text and the buttons. Item rectangles are in screen coordinates and
    // bar_left is relative to the window, hence the subtraction of the window's position. With a
    // left edge of 0, a width of 1000, buttons of 300, status text ending at 400 and spacing of 8,
    // 292 remain.
    const float room = bar_left + bar_width - right - (ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x) -
                       ImGui::GetStyle().ItemSpacing.x;
    if (room > 60.0f) {
        on_row(text_height);
        label(elide(body_font(), config::address_label(s.profile), room - 8.0f), body_font(), p.text_muted);
    }

    // Buttons, placed from the right edge.
    bool first = true;
    // The first call jumps to the start of the right-hand group; later ones pass 0, which makes
    // SameLine continue after the previous button with the normal spacing. The calls must
    // therefore keep the left-to-right order.
    auto next = [&](float height) {
        ImGui::SameLine(first ? bar_left + bar_width - right : 0.0f);
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, std::floor(row_middle - height * 0.5f)));
        first = false;
    };
    constexpr float kButtonHeight = 32.0f;
    if (buttons.search) {
        next(kSearchButton);
        if (icon_button("🔎", tr("Поиск в терминале (Cmd+F)")).clicked) {
            // An engaged but empty string is what opens the search bar: terminal_host draws it for
            // as long as the optional holds a value.
            s.search = std::string();
            s.search_no_match = false;
            s.search_focus = false;
        }
    }
    if (buttons.snippets) {
        next(kButtonHeight);
        pick = snippets_button(*snippet_source);
    }
    if (buttons.ports) {
        next(kButtonHeight);
        forwards_view::ForwardsPanel panel{s.id, rows, &s.forward_form, s.connected()};
        auto actions = forwards_view::ports_button(panel);
        // When both actions arrive in one frame, the stop is applied before the start.
        if (actions.stop) s.stop_forward(*actions.stop);
        if (actions.start) s.spawn_forward(std::move(*actions.start), ctx);
    }
    if (buttons.new_shell) {
        next(kButtonHeight);
        if (secondary_button(tr("Новый shell")).clicked) s.open_shell(ctx);
    }
    if (buttons.disconnect) {
        next(kButtonHeight);
        if (secondary_button(tr("Отключиться")).clicked) {
            s.close(ctx);
            // This text is what state_text supplies for the status label. The button set was
            // computed earlier in the frame, so the change to the reconnect button shows on the
            // next one.
            s.state = connection_state::Disconnected{tr("Отключено")};
        }
    }
    if (buttons.reconnect) {
        next(kButtonHeight);
        if (primary_button(tr("⟳ Переподключиться")).clicked) s.connect(ctx);
    }
    show_external_edits(s.external_edits, s.id, ctx.settings.external_editor);
    ImGui::PopID();
    return pick;
}

bool move_to_new_window_item() { return ImGui::MenuItem(tr("Переместить в новое окно").c_str()); }

}  // namespace skelvane::ui
