/*
 * Draws one frame of a session's files tab and collects what the frame asks of the session into a
 * FilesViewOutput. Without a connection or an SFTP client only a centred message is shown and the
 * output stays empty. Past those two gates, drops and the picker's answer are taken in first, then
 * the toolbar, actions bar, file area and status line are drawn, and the dialogs come last. The
 * steps pass state to each other through the FilesViewState, which outlives the frame. Their
 * notices share one slot, so a later one replaces an earlier one.
 */
#include "ui/sftp_view/files_view.hpp"

#include <SDL_scancode.h>

#include <algorithm>

#include "i18n/i18n.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/sftp_view/actions_bar.hpp"
#include "ui/sftp_view/drag_out.hpp"
#include "ui/sftp_view/drops.hpp"
#include "ui/sftp_view/file_forms.hpp"
#include "ui/sftp_view/main_view.hpp"
#include "ui/sftp_view/path_bar.hpp"
#include "ui/sftp_view/props_dialog.hpp"
#include "ui/sftp_view/tiles.hpp"
#include "ui/sftp_view/transfers.hpp"
#include "ui/sftp_view/transfers_panel.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

using i18n::tr;

// `shown` must not exceed the number of listed entries, because the subtraction is unsigned.
// Entries dropped by the filter count as hidden just like hidden names: 10 listed and 8 shown give
// 2.
std::string files_status_text(const FilesViewState& view, std::size_t shown) {
    const std::size_t hidden = view.entries.size() - shown;
    std::string text = hidden == 0 ? tr("Объектов: {shown}", {{"shown", std::to_string(shown)}})
                                   : tr("Показано: {shown}, скрыто: {hidden}",
                                        {{"shown", std::to_string(shown)}, {"hidden", std::to_string(hidden)}});
    // Counts selected paths, including those the filter keeps out of sight.
    if (!view.selection.empty())
        text += tr(" · выбрано: {selected}", {{"selected", std::to_string(view.selection.size())}});
    return text;
}

namespace {

// The text is measured with the font it is drawn in; with another font it would sit off centre.
void centered_label(std::string_view id, std::string_view text, Rgba color) {
    vertically_centered(id, [&](const CenteredArea& area) {
        area.center_next(text_size(body_font(), text).x);
        label(text, body_font(), color);
    });
}

// SFTP opening or failed: the error and "Повторить", or the waiting text.
void sftp_state_screen(FilesViewState& view, const FilesTasks& tasks, const FilesTab& tab) {
    const UiPalette p = ui_palette();
    const std::string id = "sftp-opening" + std::to_string(tab.session_id);
    if (!view.sftp_error) {
        // Runs in each frame of the wait, but start_sftp returns at once while an open is under
        // way. After a failure this branch is not reached, so only the button tries again.
        start_sftp(view, tab.ssh, tasks);
        centered_label(id, tr("Открытие SFTP…"), p.text_muted);
        return;
    }
    const std::string text = tr("SFTP недоступен: {e}", {{"e", *view.sftp_error}});
    const std::string retry = tr("Повторить");
    bool clicked = false;
    vertically_centered(id, [&](const CenteredArea& area) {
        // A text wider than the area counts as the area's width, so a long error wraps inside it.
        area.center_next(std::min(text_size(body_font(), text).x, area.width()));
        wrapped_label(text, body_font(), p.danger, area.width());
        add_space(8.0f);
        area.center_next(button_width(retry));
        clicked = secondary_button(retry).clicked;
    });
    if (clicked) {
        // start_sftp clears the error too, but not when it returns early, for example without a
        // session handle. Clearing it here brings the waiting text back in either case.
        view.sftp_error.reset();
        start_sftp(view, tab.ssh, tasks);
    }
}

// The status text and the transfers, with the tile-size control at the
// right end in the tiles layout.
void files_status_line(FilesViewState& view, config::Settings& settings, std::uint64_t session_id) {
    add_space(2.0f);
    const bool tiles = settings.sftp_layout == config::FilesLayout::Tiles;
    // The tile-size control is drawn after the strip, so its width is set aside beforehand.
    const float avail = ImGui::GetContentRegionAvail().x - (tiles ? tile_size_control_width() : 0.0f);
    transfers_strip(view, files_status_text(view, visible_entries(view, settings).size()), avail, session_id);
    if (tiles) tile_size_control(settings);
    // Progress moves without any input, so a further frame has to be asked for while a row is
    // running.
    if (has_running_transfers(view)) request_repaint_after(0.15);
}

// Alt+Enter asks for the properties of the selection while no dialog is
// open and no field has the keyboard.
bool alt_enter(const FilesViewState& view) {
    const ImGuiIO& io = ImGui::GetIO();
    // view_keys ignores Enter while Alt is held, so one press never both opens an entry and asks
    // for its properties.
    if (view.selection.empty() || view.props_dialog || view.dialog || io.WantTextInput || !io.KeyAlt) return false;
    return ImGui::IsKeyPressed(SDL_SCANCODE_RETURN, false) || ImGui::IsKeyPressed(SDL_SCANCODE_KP_ENTER, false);
}

}  // namespace

FilesViewOutput show_files_view(FilesViewState& view, const FilesTasks& tasks, const FilesTab& tab,
                                config::Settings& settings) {
    if (!tab.connected) {
        centered_label("files-offline" + std::to_string(tab.session_id), tr("Нет подключения"), ui_palette().text_muted);
        return {};
    }
    if (!view.sftp) {
        sftp_state_screen(view, tasks, tab);
        return {};
    }
    accept_drops(view, tab.window, tasks);
    view.drag_out_possible = !tab.window || tab.window->start_drag;
    std::optional<session::Notice> notice = poll_transfer_picker(view, tasks);
    ImGui::PushID("files-tab");
    // ImGui needs balanced stacks: a return added between here and the two PopID calls at the end
    // would have to undo both pushes and the BeginDisabled.
    ImGui::PushID(static_cast<int>(tab.session_id));
    // The desktop's picker is open: the view waits for it, still drawn.
    ImGui::BeginDisabled(view.picker.has_value());
    files_toolbar(view, tasks);
    add_space(4.0f);
    if (auto started = files_actions_bar(view, settings, ImGui::GetContentRegionAvail().x < 900.0f))
        notice = std::move(started);
    if (auto handed = hand_out_drag_copies(view, tab.window)) notice = std::move(handed);
    drag_prep_row(view);
    // The 2 points are the gap files_status_line adds at its top, and the item spacing is what
    // ImGui puts between the child and that line. If the taller of the two heights is 24 and the
    // spacing 4, the child leaves 30 points free below it.
    const float status_height =
        std::max(ImGui::GetFrameHeight(), TRANSFER_CHIP_HEIGHT) + 2.0f + ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("files-area", ImVec2(0.0f, -status_height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    drop_outline(tab.window, ImGui::GetCurrentWindow()->Rect());
    MainViewOutput main = files_main_view(view, tasks, settings, tab.session_id, tab.thumbnails);
    ImGui::EndChild();
    files_status_line(view, settings, tab.session_id);
    ImGui::EndDisabled();
    if (main.properties) open_properties(view, std::move(*main.properties), tab.ssh, tasks);
    // Tested after the main view has run, so a form or picker opened there in this frame already
    // blocks the shortcut.
    if (!view.picker && alt_enter(view)) open_properties(view, selected_entries(view), tab.ssh, tasks);
    // Each dialog's notice replaces what came before it.
    if (main.notice) notice = std::move(main.notice);
    FilesViewOutput out{std::move(notice), std::move(main.terminal_input), std::move(main.open_file)};
    if (auto shown = show_props_dialog(view, tab.session_id)) out.notice = std::move(shown);
    if (auto shown = show_files_dialog(view, tasks, tab.session_id)) out.notice = std::move(shown);
    ImGui::PopID();
    ImGui::PopID();
    return out;
}

}  // namespace skelvane::ui
