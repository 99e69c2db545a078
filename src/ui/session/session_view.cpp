// The view under the session bar: the terminal with its search bar and the
// overlay shown while connecting, or the monitor.
#include <SDL_scancode.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "config/labels.hpp"
#include "i18n/i18n.hpp"
#include "platform/work_folder.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/monitor_view/monitor_view.hpp"
#include "ui/session/session_bar.hpp"
#include "ui/session/terminal_view.hpp"
#include "ui/editor/editor_remote.hpp"
#include "ui/sftp_view/files_view.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui {

using i18n::tr;

namespace {

constexpr float kAppearSeconds = 0.18f;
constexpr float FILES_MARGIN = 8.0f;

enum class SearchStep { None, Previous, Next };

// What the user asked for in this frame. The contents merely report it, and search_bar acts on it
// after the child window has ended.
struct SearchRequest {
    SearchStep step = SearchStep::None;
    bool close = false;
};

// The search bar's contents, left to right.
SearchRequest search_bar_contents(Session& s) {
    const UiPalette p = ui_palette();
    SearchRequest request;
    // The flag is cleared as it is read, so focus is requested once. SetKeyboardFocusHere applies
    // to the next widget, so it has to stay directly before the text field.
    if (std::exchange(s.search_focus, false)) ImGui::SetKeyboardFocusHere();
    const auto field = text_input(TextEdit{.id = "##term-search", .text = &*s.search, .hint = tr("Поиск в терминале"),
                                           .desired_width = 200.0f});
    // The mark for no match belongs to the text last searched; an edit removes it until the next
    // search.
    if (field.response.changed) s.search_no_match = false;
    if (field.submitted) {
        // Plain Enter goes to the previous match and Shift+Enter to the next one, in line with the
        // tooltips of the arrow buttons.
        request.step = ImGui::GetIO().KeyShift ? SearchStep::Next : SearchStep::Previous;
        // Asks for the keyboard again on the next frame, so that Enter can be pressed repeatedly
        // to step through matches.
        s.search_focus = true;
    }
    // Escape can itself take the focus from the field in this very frame, so a field that has just
    // lost it counts too.
    if ((field.response.focused || field.lost_focus) && ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false))
        request.close = true;
    ImGui::SameLine();
    if (icon_button("↑", tr("Предыдущее (Enter)")).clicked) request.step = SearchStep::Previous;
    ImGui::SameLine();
    if (icon_button("↓", tr("Следующее (Shift+Enter)")).clicked) request.step = SearchStep::Next;
    if (s.search_no_match) {
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        label(tr("нет"), body_font(), p.danger);
    }
    ImGui::SameLine();
    if (icon_button("✖", tr("Закрыть (Esc)")).clicked) request.close = true;
    return request;
}

// The bar is as tall as its contents were in the previous frame.
void search_bar(Session& s, const ImRect& host) {
    const UiPalette p = ui_palette();
    const ImVec2 padding(8.0f, 6.0f);
    const ImGuiID id = ImGui::GetID("term-search");
    ImGuiStorage& memory = temp_memory();
    const ImGuiID height_key = derived_id(id, "height");
    // 44 serves for the first frame, before any height has been measured.
    const float height = load_f32(memory, height_key).value_or(44.0f);
    // The bar is 370 wide, so starting 380 from the right edge leaves a margin of 10: with the
    // edge at 1000 it spans 620 to 990.
    ImGui::SetCursorScreenPos(ImVec2(host.Max.x - 380.0f, host.Min.y + 10.0f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, im_vec4(p.surface));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::BeginChild(id, ImVec2(370.0f, height), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_NoScrollWithMouse);
    const SearchRequest request = search_bar_contents(s);
    // Must be read before EndChild, while the cursor still belongs to the child. The cursor stands
    // one item spacing below the last row, so that spacing comes off and the bottom padding goes
    // on. With top padding of 6, a row of 28 and spacing of 4 it stands at 38, which gives 38 - 4
    // + 6 = 40.
    const float measured = std::ceil(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + padding.y);
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    // Repaints to show the corrected height. Doing so just on a change lets the repaints stop once
    // the height has settled.
    if (measured != height) {
        store_f32(memory, height_key, measured);
        request_repaint();
    }

    if (request.step != SearchStep::None) {
        const bool found = terminal::search_terminal(s.terminal, *s.search, request.step == SearchStep::Previous);
        // An empty search text is not reported as having no match.
        s.search_no_match = !found && !s.search->empty();
    }
    // Closing comes after the search step, which still dereferences the text. If both were asked
    // for in one frame, the search runs first and its selection is then cleared.
    if (request.close) {
        s.search.reset();
        s.search_no_match = false;
        s.terminal.clear_selection();
        s.focus_terminal = true;
    }
}

// The spinner and the caption are placed as a group around the centre. With the centre at y = 300
// the spinner spans 268 to 296, and after a gap of 10 the caption starts at 306.
void connecting_overlay(const Session& s, const ImRect& host) {
    const UiPalette p = ui_palette();
    const ImVec2 centre = host.GetCenter();
    ImGui::SetCursorScreenPos(ImVec2(centre.x - 14.0f, centre.y - 18.0f - 14.0f));
    spinner(28.0f);
    const FontSelection font = font_of(FontFamily::Proportional, 14.0f);
    const std::string text = tr("Подключение к {address}…", {{"address", config::address_label(s.profile)}});
    const float top = centre.y - 18.0f + 14.0f + 10.0f;
    draw_text_centered(*ImGui::GetWindowDrawList(), font, ImVec2(centre.x, top + font.size * 0.5f), p.text_muted, text);
    // Keeps frames coming, about 60 a second, so that the spinner turns while no input arrives.
    request_repaint_after(0.016);
}

// Order matters here: the shortcut prepares the search state, the terminal is drawn and its output
// applied, and then the search bar and the overlay are drawn on top.
ViewHostOutput terminal_host(Session& s, const session::SessionContext& ctx, const ImRect& host) {
    ViewHostOutput result;
    const auto& settings = ctx.settings;
    const TermViewSettings view_settings{&style::theme_or_default(settings.theme), settings.terminal_font_size,
                                         settings.copy_on_select, settings.option_as_meta};
    // Ctrl+Shift+F opens the search while a terminal is shown; an open
    // search starts over with an empty text.
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl && io.KeyShift && ImGui::IsKeyPressed(SDL_SCANCODE_F, false)) {
        // A field being edited keeps its own copy of the text: it lets go,
        // and takes the keyboard again with the empty text.
        if (s.search && ImGui::GetActiveID() != 0 && io.WantTextInput) ImGui::ClearActiveID();
        s.search = std::string();
        s.search_no_match = false;
        s.search_focus = true;
    }

    TermViewOutput out = draw_terminal(s, view_settings);
    result.zoom = out.zoom;
    // A new size is passed on just while there is a shell to receive it.
    if (out.resized && s.shell_input && !s.shell_input->is_closed()) s.resize_pty(out.resized->first, out.resized->second);
    if (out.copy && ctx.set_clipboard) ctx.set_clipboard(*out.copy);
    // What the user typed goes out before the replies that pump_terminal_events collects from the
    // terminal.
    s.send_input(std::move(out.bytes));
    s.pump_terminal_events(ctx);
    // A synchronized update holds the last frame at most for a while.
    if (s.terminal.holding_frame()) {
        // One time stamp serves both the release and the remaining wait. A deadline 40 ms ahead
        // asks for a repaint in 0.04 seconds; without it, a quiet terminal could keep showing the
        // held frame until something else caused a redraw.
        const auto now = std::chrono::steady_clock::now();
        s.terminal.release_overdue_frame(now);
        if (auto deadline = s.terminal.hold_deadline())
            request_repaint_after(std::chrono::duration<double>(*deadline - now).count());
    }

    if (s.search) search_bar(s, host);
    // The overlay gives way while a prompt is waiting for the user's answer.
    if (s.connecting() && s.prompts.empty()) connecting_overlay(s, host);
    return result;
}

// Each case passes on the executor, the session's event sink and its SFTP handle. Events such as
// ImageLoaded, EditorOpened and ExternalEditUpdate are applied in Session::handle_event.
void open_file(Session& s, const session::SessionContext& ctx, const OpenFile& file) {
    switch (file.with) {
        case OpenFile::With::ImageViewer:
            open_image_entry(s.image_viewers, file.path, image_loader(ctx.executor, s.event_sink(ctx), s.files.sftp));
            return;
        case OpenFile::With::Editor:
            open_in_editor(s.editors, file.path, editor_remote(ctx.executor, s.event_sink(ctx), s.files.sftp));
            return;
        case OpenFile::With::ExternalEditor: {
            // Without the private work folder the edit fails with its error
            // rather than putting the copy anywhere else.
            auto work_dir = platform::local_work_dir();
            // The id counter goes in by pointer and is the same one handle_event uses for image
            // viewers.
            open_in_external_editor(
                s.external_edits, file.path,
                {s.id, &s.next_local_id, work_dir ? *work_dir : std::filesystem::path(), ctx.settings.external_editor,
                 external_edit_starter(ctx.executor, s.event_sink(ctx), s.files.sftp)});
            return;
        }
    }
}

}  // namespace

ViewHostOutput session_view(Session& s, const session::SessionContext& ctx, const FilesWindow* window) {
    ViewHostOutput result;
    // A separate name per view gives each its own child window id. The appear animation is keyed
    // by that id as well, so views do not share their progress.
    const char* name = s.view == ViewMode::Monitor ? "view-monitor"
                       : s.view == ViewMode::Files ? "view-files"
                                                   : "view-terminal";
    ImGui::PushID(static_cast<int>(s.id));
    const ImGuiID id = ImGui::GetID(name);
    const float alpha = appear_progress(*ImGui::GetCurrentContext(), id, kAppearSeconds);
    // Multiplied with the current alpha, so that a fade already applied by the caller is kept.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * alpha);
    // The files view keeps the toolkit's usual panel margin from the window's
    // edges; the terminal and the monitor fill their area.
    const bool files = s.view == ViewMode::Files;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, files ? ImVec2(FILES_MARGIN, FILES_MARGIN) : ImVec2(0.0f, 0.0f));
    ImGui::BeginChild(id, ImVec2(0.0f, 0.0f), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          (files ? ImGuiWindowFlags_AlwaysUseWindowPadding : ImGuiWindowFlags_None));
    // Taken after BeginChild, when the current window is the child, so overlays are positioned
    // within the view and not the outer window.
    const ImRect host = ImGui::GetCurrentWindow()->InnerRect;
    if (s.view == ViewMode::Monitor) {
        monitor_view::show_monitor(s.monitor, s.id);
    } else if (s.view == ViewMode::Files) {
        // The files view edits this copy, since the context's settings are not to be changed from
        // here. The comparison below then tells whether the user altered anything.
        config::Settings settings = ctx.settings;
        FilesViewOutput files =
            show_files_view(s.files, s.files_tasks(ctx),
                            FilesTab{s.connected(), s.ssh, s.id,
                                     thumbnail_loader(ctx.executor, s.event_sink(ctx), s.files.sftp), window},
                            settings);
        result.notice = std::move(files.notice);
        if (files.open_file) open_file(s, ctx, *files.open_file);
        if (files.terminal_input) {
            // The input is sent before the switch to the terminal view, so the text is already on
            // its way when the terminal appears.
            s.send_input(std::move(*files.terminal_input));
            s.set_view(ViewMode::Terminal, ctx);
        }
        // Just these five fields are compared, but a difference in one of them hands back the
        // whole settings copy. A new option of the files view must be added here, or a change to
        // it alone goes unreported.
        if (settings.sftp_sort != ctx.settings.sftp_sort ||
            settings.sftp_sort_descending != ctx.settings.sftp_sort_descending ||
            settings.show_hidden_files != ctx.settings.show_hidden_files ||
            settings.sftp_layout != ctx.settings.sftp_layout || settings.sftp_tile_scale != ctx.settings.sftp_tile_scale)
            result.files_settings = std::move(settings);
    } else
        result = terminal_host(s, ctx, host);
    ImGui::EndChild();
    // Matches the two pushes above, alpha and window padding.
    ImGui::PopStyleVar(2);
    ImGui::PopID();
    return result;
}

}  // namespace skelvane::ui
