/*
 * Draws one frame of a session, its bar on top and its view below, from a copy of the session
 * context that carries the settings in effect. What the user did comes back as return values and
 * is applied after both are drawn. Font zoom and file view options go into the settings and start
 * the delayed save, a notice goes to the window's toasts, and a snippet pick opens the manager or
 * queues text to send.
 */
#include "ui/app/session_area.hpp"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "ui/memory/temp_memory.hpp"
#include "ui/session/native_files_window.hpp"
#include "ui/session/session_bar.hpp"
#include "ui/snippets/snippet_picker.hpp"
#include "ui/snippets/snippets_manager.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"

namespace skelvane::ui::app {
namespace {

const ImVec2 BAR_MARGIN{14.0f, 8.0f};
constexpr float BAR_HEIGHT_GUESS = 48.0f;

// The session bar on the panel colour, as tall as its contents were in the
// previous frame.
std::optional<snippets::SnippetPick> draw_session_bar(AppWindow& window, AppState& state, Session& session,
                                                      const session::SessionContext& ctx) {
    const std::string name = "session-bar" + std::to_string(session.id);
    // The key comes from the session id, so each session remembers its own bar height; with
    // nothing stored yet, the first frame uses the guess of 48.
    const ImGuiID height_key = derived_id(ImHashStr(name.c_str()), "height");
    ImGuiStorage& memory = temp_memory();
    const float height = load_f32(memory, height_key).value_or(BAR_HEIGHT_GUESS);

    ImGui::PushStyleColor(ImGuiCol_ChildBg, im_vec4(ui_palette().panel));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, BAR_MARGIN);
    ImGui::BeginChild(name.c_str(), ImVec2(0.0f, height), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse);
    const SnippetSource source{state.snippets, &window.snippet_search, &window.snippet_to_all,
                                   static_cast<std::size_t>(state.connected_count)};
    std::optional<snippets::SnippetPick> pick = session_bar(session, ctx, &source);
    // The cursor stands one item spacing below the last item, so that gap is taken off and the
    // bottom margin added: a cursor at 50 with a spacing of 6 gives 50 - 6 + 8 = 52.
    const float measured = std::ceil(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + BAR_MARGIN.y);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    // BeginChild has already fixed this frame's height, so a new one shows in the next frame,
    // which is requested here. An unchanged height requests nothing, or an idle bar would keep the
    // window redrawing.
    if (measured != height) {
        store_f32(memory, height_key, measured);
        request_repaint();
    }
    return pick;
}

// The terminal's zoom keys: a factor of the font size, or 0 for the default.
void apply_font_zoom(AppState& state, float zoom) {
    // A factor of 1 changes nothing, and returning here keeps it from restarting the save delay in
    // every frame.
    if (zoom == 1.0f) return;
    // The factor works on the applied size: 20 times 1.1 gives 22, while 39 times 1.1 gives 42.9
    // and is held at 40.
    const float size = zoom == 0.0f ? config::DEFAULT_TERMINAL_FONT_SIZE
                                    : std::clamp(state.settings.terminal_font_size * zoom, 8.0f, 40.0f);
    state.settings.terminal_font_size = size;
    if (state.settings_edit) state.settings_edit->terminal_font_size = size;
    mark_settings_changed(state);
}

// The file view's sort, hidden files, layout and tile size, kept for the next start.
void apply_files_settings(AppState& state, const std::optional<config::Settings>& changed) {
    if (!changed) return;
    // The second entry is null while the settings dialog is closed. The view was given the
    // settings in effect, which may hold edits not yet applied, so single fields are copied rather
    // than the whole record.
    for (config::Settings* target : {&state.settings, state.settings_edit ? &*state.settings_edit : nullptr}) {
        if (!target) continue;
        target->sftp_sort = changed->sftp_sort;
        target->sftp_sort_descending = changed->sftp_sort_descending;
        target->show_hidden_files = changed->show_hidden_files;
        target->sftp_layout = changed->sftp_layout;
        target->sftp_tile_scale = changed->sftp_tile_scale;
    }
    mark_settings_changed(state);
}

void apply_snippet_pick(AppWindow& window, AppState& state, const Session& session, snippets::SnippetPick pick) {
    if (pick.kind == snippets::SnippetPick::Kind::OpenManager) {
        // A working copy that is already open keeps its edits; just its owner changes, to this
        // window.
        if (!state.snippets_edit) state.snippets_edit = snippets::open_snippets_edit(state.snippets);
        state.snippets_owner = window.number;
        return;
    }
    // The target is a session id and not a pointer, because tabs can move or close before the
    // queue is applied.
    state.window_requests.emplace_back(requests::SendText{
        .bytes = snippets::snippet_input_bytes(pick.command, pick.run), .target = session.id, .to_all = pick.to_all});
}

}  // namespace

void draw_session_area(AppWindow& window, AppState& state, Session& session) {
    // The session shows the settings being edited, so a change in the
    // settings dialog is seen at once.
    session::SessionContext ctx = state.session_ctx;
    ctx.settings = state.effective_settings();
    std::optional<snippets::SnippetPick> pick = draw_session_bar(window, state, session, ctx);
    std::optional<FilesWindow> files_window;
    if (NativeWindow* native = window.native_window.get()) files_window = files_window_of(*native);
    ViewHostOutput view = session_view(session, ctx, files_window ? &*files_window : nullptr);
    apply_font_zoom(state, view.zoom);
    apply_files_settings(state, view.files_settings);
    if (view.notice) notify(window.toasts, {std::move(view.notice->text), view.notice->error});
    if (pick) apply_snippet_pick(window, state, session, std::move(*pick));
}

}  // namespace skelvane::ui::app
