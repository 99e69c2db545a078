/*
 * Draws one window and carries out what the user asked of it, once per frame. show_window sets the
 * order: close request, shortcuts, tab bar, central area, editor and image windows, dialogs,
 * palette and notifications. The drawing steps mostly report what the user did as a result value,
 * and a later step applies it once the list or child window is finished, so that tabs are not
 * moved or removed while they are being looped over. Tabs are remembered by session id and looked
 * up again when needed, because their places in window.tabs change. Opening another window is only
 * queued in state.window_requests.
 */
#include "ui/app/window_ui.hpp"

#include <SDL_scancode.h>

#include <algorithm>
#include <cfloat>
#include <type_traits>
#include <vector>

#include <imgui_internal.h>

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "ui/app/session_area.hpp"
#include "ui/app/session_tabs.hpp"
#include "ui/app/tab_button.hpp"
#include "ui/app/window_colours.hpp"
#include "config/labels.hpp"
#include "ui/dialogs/dialog_host.hpp"
#include "ui/editor/editor_remote.hpp"
#include "ui/editor/editor_windows.hpp"
#include "ui/home/home_screen.hpp"
#include "ui/images/image_viewers.hpp"
#include "ui/home/host_actions.hpp"
#include "ui/palette/command_palette.hpp"
#include "ui/sftp_view/files_view_state.hpp"
#include "ui/images/app_icon.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/style/im_color.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::app {
namespace {

using i18n::tr;

constexpr float BAR_MARGIN_X = 6.0f;
constexpr float BAR_MARGIN_Y = 7.0f;
constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoFocusOnAppearing;

// A new empty window 32 points right of and below this one.
void queue_new_window(AppState& state, const WindowFrame& frame) {
    // Stays empty when the window's own position is unknown, so the request then names no place.
    // From a window at (100, 50) the new one is asked for at (132, 82).
    std::optional<ImVec2> position;
    if (frame.outer_position) position = *frame.outer_position + ImVec2(NEW_WINDOW_OFFSET, NEW_WINDOW_OFFSET);
    state.window_requests.emplace_back(requests::NewWindow{.session = std::nullopt, .position = position});
}

// Ctrl+Shift+key pressed in this frame; the key is then taken, so nothing
// drawn after sees it.
bool take_shortcut(SDL_Scancode key) {
    ImGuiIO& io = ImGui::GetIO();
    // With repeat off, a key counts only in the frame in which it goes down, so holding
    // Ctrl+Shift+K toggles the palette once and not again and again.
    if (!io.KeyCtrl || !io.KeyShift || !ImGui::IsKeyPressed(key, false)) return false;
    // Pressed means held for no time yet: a moment later it is only held.
    io.KeysDownDuration[key] = FLT_MIN;
    return true;
}

// A panel of the window: a toolkit window at a fixed place.
class Panel {
public:
    // The colour and the three style values stay pushed for the panel's whole life, so child
    // windows begun inside it inherit them unless they push their own. The result of Begin is not
    // needed, as End has to be called either way.
    Panel(const char* name, const ImRect& rect, Rgba fill, ImVec2 padding) {
        ImGui::SetNextWindowPos(rect.Min);
        ImGui::SetNextWindowSize(rect.GetSize());
        ImGui::PushStyleColor(ImGuiCol_WindowBg, im_vec4(fill));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::Begin(name, nullptr, PANEL_FLAGS);
    }
    // Undoes the constructor in reverse: the toolkit window ends first, then the styles go. The
    // counts must match the pushes above, three values and one colour, or the toolkit's style
    // stack is left unbalanced.
    ~Panel() {
        ImGui::End();
        ImGui::PopStyleVar(3);
        ImGui::PopStyleColor();
    }
    // A copy would end the toolkit window and pop the styles a second time.
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
};

// The right end of the title row: the settings button.
void settings_button(AppState& state, const AppWindow& window) {
    if (icon_button("⚙", tr("Настройки")).clicked) open_settings_dialog(state, window.number);
}

// Every session gets a dot: a state other than the three named here falls through to the muted
// colour.
std::optional<Rgba> status_dot(const Session& session, const UiPalette& p) {
    return std::visit(
        [&]<class State>(const State&) {
            if constexpr (std::is_same_v<State, connection_state::Connecting>) return p.warning;
            if constexpr (std::is_same_v<State, connection_state::Connected>) return p.success;
            if constexpr (std::is_same_v<State, connection_state::Failed>) return p.danger;
            return p.text_muted;
        },
        session.state);
}

// What the user did with the session tabs in this frame.
struct TabStripResult {
    // The target index counts the places left after the tab has been taken out, which is how
    // apply_tab_strip uses it.
    std::optional<std::pair<std::size_t, std::size_t>> reorder;  // from, to
    // These hold session ids, not indices, so they still name the right tab after the reorder has
    // been applied.
    std::optional<std::uint64_t> clicked;
    std::optional<std::uint64_t> close;
    std::optional<std::uint64_t> move;
    // Set only when the tab was dropped off the bar; a move chosen from the menu leaves it empty.
    std::optional<ImVec2> move_offset;
};

// Width of the band at each end of the strip in which a dragged tab makes it scroll.
constexpr float EDGE_SCROLL_ZONE = 24.0f;
constexpr float EDGE_SCROLL_SPEED = 600.0f;  // points per second

// Must run inside the strip's child window, since the bounds and the scrolling below belong to the
// current toolkit window. It leaves window.tabs as it is and only gathers what to do.
TabStripResult draw_session_tabs(AppWindow& window, const UiPalette& p) {
    TabStripResult result;
    // Taking the flag makes the scroll happen once. If it stayed set, the strip would jump back to
    // the active tab in every frame and could not be scrolled by hand.
    const bool scroll_to_active = std::exchange(window.scroll_to_active_tab, false);
    ImGuiWindow* strip_window = ImGui::GetCurrentWindow();
    const TabStripBounds strip{strip_window->InnerRect.Min.x, strip_window->InnerRect.Max.x};
    // A lone tab cannot be dragged. It still gets a value here, false and not empty, because
    // having a value is what marks a session tab with a close button and a menu.
    const bool draggable = window.tabs.size() >= 2;
    std::vector<float> centres;
    std::optional<std::pair<std::size_t, float>> dragged;  // index, centre
    for (std::size_t i = 0; i < window.tabs.size(); ++i) {
        const Session& session = window.tabs[i];
        if (i > 0) ImGui::SameLine(0.0f, 4.0f);
        const std::string title = session.tab_title();
        const std::string label = tab_label(title);
        // The id comes from the session and not from the index, so the toolkit keeps following the
        // same tab while a drag changes its place in the list.
        const TabResponse tab = tab_button({.id = ImHashData(&session.id, sizeof session.id, ImHashStr("session-tab")),
                                            .label = label,
                                            .tooltip = label.size() != title.size()
                                                           ? std::optional<std::string_view>(title)
                                                           : std::nullopt,
                                            .selected = window.active_tab == session.id,
                                            .dot = status_dot(session, p),
                                            .draggable = draggable,
                                            .strip = strip});
        // Has to follow tab_button directly, as it scrolls to the item drawn last; 0.5 puts that
        // item in the middle of the strip.
        if (window.active_tab == session.id && scroll_to_active) ImGui::SetScrollHereX(0.5f);
        centres.push_back(tab.rect.GetCenter().x);
        if (tab.reordering) dragged = {i, tab.drag_centre_x};
        if (tab.clicked) result.clicked = session.id;
        if (tab.close_clicked) result.close = session.id;
        if (tab.move_to_new_window || tab.dropped_outside) {
            result.move = session.id;
            // Turns the drop position from screen points into one relative to the strip's left end
            // and the tab's top. With a drop at (300, 200), the strip starting at 120 and the
            // tab's top at 7, the offset is (180, 193).
            if (tab.dropped_outside) result.move_offset = tab.drop_offset - ImVec2(strip.left, tab.rect.Min.y);
        }
    }
    if (dragged) {
        const auto [index, centre] = *dragged;
        std::size_t target = 0;
        // The new place is the number of other tabs whose centre lies left of the dragged one.
        // With centres 50, 150 and 250, dragging the first tab to 170 passes only the one at 150,
        // so the target is 1. The dragged tab itself is skipped, as its own slot must not count.
        for (std::size_t i = 0; i < centres.size(); ++i)
            if (i != index && centres[i] < centre) ++target;
        if (target != index) result.reorder = {index, target};
        // Near an edge of the strip it scrolls on its own.
        const ImGuiIO& io = ImGui::GetIO();
        // Without a known pointer the toolkit reports a hugely negative position, which would pass
        // for the left edge and scroll the strip.
        if (ImGui::IsMousePosValid()) {
            // Scaled by the frame time, so the speed does not depend on the frame rate: at 60
            // frames a second the step is 10 points.
            const float step = EDGE_SCROLL_SPEED * io.DeltaTime;
            // A pointer beyond the edge counts too, so the strip keeps scrolling when the drag
            // overshoots it.
            if (io.MousePos.x >= strip.right - EDGE_SCROLL_ZONE) {
                ImGui::SetScrollX(ImGui::GetScrollX() + step);
                // A pointer held still at the edge gives no input, so the next scroll step has to
                // ask for its own frame.
                request_repaint();
            } else if (io.MousePos.x <= strip.left + EDGE_SCROLL_ZONE) {
                ImGui::SetScrollX(ImGui::GetScrollX() - step);
                request_repaint();
            }
        }
    }
    return result;
}

// Closes an idle session at once. For a busy one it only records the request; the dialogs then
// ask, and show_window_dialogs does the closing if the user agrees. An id that no tab has is
// ignored.
void close_tab(AppWindow& window, AppState& state, std::uint64_t session_id) {
    Session* session = window.find_tab(session_id);
    if (!session) return;
    if (session_busy(*session)) {
        window.close_session_request = session_id;
        return;
    }
    // The session leaves the window before it is closed, and is destroyed at the end of this
    // statement. The pointer found above must not be used after this.
    if (std::optional<Session> taken = take_session(window, session_id)) taken->close(state.session_ctx);
}

// The reorder has to come first: its indices were worked out for the tabs as drawn, and closing or
// moving a tab would shift them. The other requests go by id and do not depend on the order of the
// list.
void apply_tab_strip(AppWindow& window, AppState& state, const TabStripResult& tabs, const WindowFrame& frame) {
    if (tabs.reorder) {
        auto [from, to] = *tabs.reorder;
        Session moving = std::move(window.tabs[from]);
        window.tabs.erase(window.tabs.begin() + static_cast<std::ptrdiff_t>(from));
        // Inserts into the list that is already one shorter. For A, B, C with from 0 and to 1,
        // erasing leaves B, C, and inserting at 1 gives B, A, C.
        window.tabs.insert(window.tabs.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
    }
    if (tabs.clicked) {
        if (Session* session = window.find_tab(*tabs.clicked)) {
            window.active_tab = session->id;
            // The strip has already been drawn in this frame, so the scroll happens in the next
            // one.
            window.scroll_to_active_tab = true;
            // Also clears the request when the tab shows another view, so the terminal does not
            // take the keyboard there.
            session->focus_terminal = session->view == ViewMode::Terminal;
        }
    }
    if (tabs.close) close_tab(window, state, *tabs.close);
    if (tabs.move) move_session_to_new_window(window, state, *tabs.move, frame.outer_position, tabs.move_offset);
}

// Places the settings button first, since its left edge limits the tab strip, then goes from left
// to right with x as the running edge.
void draw_title_row(AppWindow& window, AppState& state, const ImRect& row, const WindowFrame& frame) {
    const UiPalette p = ui_palette();
    constexpr float SETTINGS_SIDE = 30.0f;
    // In a window 800 points wide whose left edge is at 0, the row ends at 794 and the button
    // starts at 794 - 6 - 30 = 758.
    const float settings_left = row.Max.x - BAR_MARGIN_X - SETTINGS_SIDE;
    ImGui::SetCursorScreenPos(ImVec2(settings_left, row.GetCenter().y - SETTINGS_SIDE / 2));
    settings_button(state, window);

    float x = row.Min.x + BAR_MARGIN_X;
    constexpr float ICON = 26.0f;
    ImGui::SetCursorScreenPos(ImVec2(x, row.GetCenter().y - ICON / 2));
    app_icon_texture(ICON);
    x += ICON + ImGui::GetStyle().ItemSpacing.x;
    const FontSelection name_font = title_font(15.0f);
    const ImVec2 name_size = text_size(name_font, "Skelvane");
    draw_text(*ImGui::GetWindowDrawList(), name_font, ImVec2(x, row.GetCenter().y - name_size.y / 2), p.text,
              "Skelvane");
    x += name_size.x + 14.0f;

    ImGui::SetCursorScreenPos(ImVec2(x, row.Min.y));
    const std::string hosts_label = tr("🖧 Серверы");
    const TabResponse hosts = tab_button({.id = window_gui_id(window.number, "hosts-tab"),
                                          .label = hosts_label,
                                          .selected = !window.active_tab});
    // Done before the session tabs are drawn, so none of them is still shown as selected in this
    // frame.
    if (hosts.clicked) window.active_tab.reset();

    // The session tabs scroll sideways between the hosts tab and the
    // settings button.
    const float strip_left = hosts.rect.Max.x + 4.0f;
    // With the hosts tab ending at 240 and the settings button at 758, the strip starts at 244 and
    // is 758 - 8 - 244 = 506 points wide.
    const float strip_width = settings_left - 8.0f - strip_left;
    // The toolkit reads a child width of zero or less as "up to the remaining space", so a strip
    // without room must not be begun at all.
    if (strip_width <= 0.0f || window.tabs.empty()) return;
    ImGui::SetCursorScreenPos(ImVec2(strip_left, row.Min.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("session-tabs", ImVec2(strip_width, TAB_HEIGHT), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    const TabStripResult tabs = draw_session_tabs(window, p);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    // Applied only after the child window has ended, as this can remove sessions from window.tabs
    // or move them within it.
    apply_tab_strip(window, state, tabs, frame);
}

void draw_tab_bar(AppWindow& window, AppState& state, const ImRect& bar, const WindowFrame& frame) {
    // The empty parts of the bar take presses, so that they do not reach
    // what lies beneath.
    const ImRect grown(bar.Min - ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y), bar.Max + ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y));
    // The row comes without the bar's margins; adding them back makes the background cover the
    // whole bar.
    ImGui::SetCursorScreenPos(grown.Min);
    ImGui::ItemAdd(grown, window_gui_id(window.number, "titlebar-background"));
    bool hovered = false, held = false;
    // The overlap flag lets the tabs and buttons drawn later on the same area take the pointer
    // from this background, which is why it must come before draw_title_row.
    ImGui::ButtonBehavior(grown, window_gui_id(window.number, "titlebar-background"), &hovered, &held,
                          ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    draw_title_row(window, state, bar, frame);
}

// The screen only reports what was chosen; the actions are carried out after its child window has
// ended, so the host list does not change while it is being drawn.
void draw_home(AppWindow& window, AppState& state) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(32.0f, 0.0f));
    ImGui::BeginChild("home", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    const home::HomeActions actions = home::show_hosts_screen(
        {state.hosts, state.hosts_revision, &window.host_search, &window.quick_connect, &window.host_list_cache});
    ImGui::EndChild();
    ImGui::PopStyleVar();
    if (actions.import_ssh_config) import_ssh_hosts(state);
    if (actions.quick_connect) open_session_tab(window, state, *actions.quick_connect, ViewMode::Terminal);
    if (actions.quick_connect_invalid) notify(window.toasts, {tr("Формат: user@host или user@host:port"), true});
    if (actions.new_host) window.host_dialog = home::open_host_editor(config::HostProfile{}, true);
    if (actions.card) {
        // Turns the chosen card action into one of several outcomes. Deleting a host removes
        // nothing here: it only sets pending_delete, which is handed to the dialogs later in the
        // same frame.
        home::CardOutcome outcome = home::plan_card_action(state.hosts, *actions.card);
        if (auto* start = std::get_if<home::StartSession>(&outcome)) {
            open_session_tab(window, state, start->profile,
                             start->view == home::StartSession::View::Files ? ViewMode::Files : ViewMode::Terminal);
        } else if (auto* edit = std::get_if<home::OpenHostEditor>(&outcome)) {
            window.host_dialog = std::move(edit->dialog);
        } else if (auto* remove = std::get_if<home::ConfirmDelete>(&outcome)) {
            window.pending_delete = remove->host;
        }
    }
}

void draw_central_area(AppWindow& window, AppState& state) {
    Session* active = window.active_tab ? window.find_tab(*window.active_tab) : nullptr;
    if (!active) {
        // An active id that no tab has shows the home screen.
        window.active_tab.reset();
        draw_home(window, state);
        return;
    }
    draw_session_area(window, state, *active);
}

// The window's open dialogs in their fixed order, and what their answers
// ask of the application.
void show_window_dialogs(AppWindow& window, AppState& state) {
    // The dialogs get the addresses of their own state in the window and the application, so they
    // can change or close it in place.
    DialogHostFrame dialogs{
        .window_number = window.number,
        .only_window = state.windows.size() == 1,
        .window = {&window.host_dialog, &window.pending_delete, &window.close_session_request, &window.ask_close,
                   &window.close_confirmed, &window.close_requested},
        .shared = {&state.hosts, state.session_ctx.secrets.get(), &state.snippets, &state.snippets_edit,
                   state.snippets_owner, &state.settings, &state.settings_edit, state.settings_owner,
                   state.system_locale, state.config_folder},
    };
    // Points into window.tabs, so no tab may be added or removed until show_dialogs has returned.
    for (Session& session : window.tabs)
        dialogs.tabs.push_back({&session.prompts, config::host_label(session.profile), session.profile.id});
    DialogHostResult result = show_dialogs(dialogs);

    // Does not check again whether the session is busy, as the user has already answered that
    // question.
    if (result.close_session)
        if (std::optional<Session> closing = take_session(window, *result.close_session))
            closing->close(state.session_ctx);
    if (result.saved_host) state.window_requests.emplace_back(requests::UpdateHost{std::move(*result.saved_host)});
    if (result.hosts_changed) {
        // The home screen is given this number along with its cached list, so every change to the
        // hosts must raise it.
        ++state.hosts_revision;
        persist_hosts(state);
    }
    if (result.scrollback) state.window_requests.emplace_back(requests::SetScrollback{*result.scrollback});
    if (result.settings_saved) persist_settings(state);
    for (AppNotice& notice : result.notices) queue_notice(state, std::move(notice));
    if (result.repaint) state.request_repaint(window.number);
}

// What the palette asks of the window or the application.
void apply_palette_action(AppWindow& window, AppState& state, const PaletteAction& action, const WindowFrame& frame) {
    namespace act = palette_action;
    std::visit(
        [&]<class Action>(const Action& a) {
            if constexpr (std::is_same_v<Action, act::ConnectHost>) {
                // The host is looked up by id, and if it is no longer in the list, nothing is
                // opened.
                auto host = std::ranges::find(state.hosts, a.host, &config::HostProfile::id);
                if (host != state.hosts.end()) open_session_tab(window, state, *host, a.view);
            } else if constexpr (std::is_same_v<Action, act::MoveToNewWindow>) {
                if (window.active_tab)
                    move_session_to_new_window(window, state, *window.active_tab, frame.outer_position, std::nullopt);
            } else if constexpr (std::is_same_v<Action, act::ShowHome>) {
                window.active_tab.reset();
            } else if constexpr (std::is_same_v<Action, act::NewServer>) {
                window.host_dialog = home::open_host_editor(config::HostProfile{}, true);
            } else if constexpr (std::is_same_v<Action, act::OpenNewWindow>) {
                queue_new_window(state, frame);
            } else if constexpr (std::is_same_v<Action, act::ManageSnippets>) {
                // An edit that is already open is kept with its changes; only its owner becomes
                // this window.
                if (!state.snippets_edit) state.snippets_edit = snippets::open_snippets_edit(state.snippets);
                state.snippets_owner = window.number;
            } else if constexpr (std::is_same_v<Action, act::OpenSettings>) {
                open_settings_dialog(state, window.number);
            } else if constexpr (std::is_same_v<Action, act::SetTheme>) {
                state.settings.theme = std::string(a.theme);
                persist_settings(state);
            }
            // The session's own actions without an active session: nothing.
        },
        action);
}

// The active session gets the action first. Only what it does not handle goes on to the window or
// the application, which may move or remove that session, so active is not used after that.
void show_palette_step(AppWindow& window, AppState& state, const WindowFrame& frame) {
    Session* active = window.active_tab ? window.find_tab(*window.active_tab) : nullptr;
    const PaletteSources sources{.active = active, .hosts = state.hosts, .snippets = state.snippets};
    std::optional<PaletteAction> action = show_palette(window.palette, sources);
    if (!action) return;
    if (active && run_session_action(*action, *active, state.snippets, state.session_ctx)) return;
    apply_palette_action(window, state, *action, frame);
}

}  // namespace

// Counts characters in UTF-8 text and not bytes, so the cut cannot split a letter that takes
// several bytes.
std::string tab_label(std::string_view title) {
    std::size_t characters = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted: in "é", stored as
        // C3 A9, only C3 counts.
        if ((static_cast<unsigned char>(title[i]) & 0xC0) == 0x80) continue;
        // With 25 characters counted, i is the byte where the 26th starts: 25 for plain Latin
        // letters, 50 for Cyrillic ones.
        if (characters == 25) cut = i;
        ++characters;
    }
    if (characters < 27) return std::string(title);
    // No blank before the ellipsis: the cut ends with the last word shown.
    const std::string_view head = title.substr(0, cut);
    const std::string_view words = trim_white_space(head);
    // Keeps everything up to the last non-blank character, blanks at the front included.
    // "production-database-main " is 25 characters with its final blank, so 24 of them stay before
    // the ellipsis. If the head is all blanks, the length is 0 and only the ellipsis remains.
    return std::string(head.substr(0, words.empty() ? 0 : words.data() + words.size() - head.data())) + "…";
}

bool takes_file_drops(const AppWindow& window) {
    const Session* active = window.active_tab ? window.find_tab(*window.active_tab) : nullptr;
    return active && active->connected() && active->view == ViewMode::Files && active->files.sftp &&
           !active->files.current_dir.empty();
}

// With unfinished work this takes two passes: the first only opens the question, and a later
// request gets through once close_confirmed is set and ask_close has been cleared. Closing only
// sets a flag, so the window is still drawn to the end of the current frame.
void handle_close_request(AppWindow& window, bool unfinished_work) {
    if (window.ask_close) return;
    if (unfinished_work && !window.close_confirmed) {
        window.ask_close = true;
        return;
    }
    window.closed = true;
}

void show_window(AppWindow& window, AppState& state, const WindowFrame& frame) {
    if (frame.os_close_requested || std::exchange(window.close_requested, false))
        handle_close_request(window, window_busy(window));

    // Shortcuts are taken before anything is drawn, so a text field or terminal does not also
    // receive the key.
    if (take_shortcut(SDL_SCANCODE_K)) window.palette.toggle();
    if (take_shortcut(SDL_SCANCODE_N)) queue_new_window(state, frame);

    const UiPalette p = ui_palette();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImRect screen(viewport->Pos, viewport->Pos + viewport->Size);
    const ImRect bar_rect(screen.Min, ImVec2(screen.Max.x, screen.Min.y + TAB_BAR_HEIGHT));
    {
        // The block ends this panel before the central one begins, so its styles do not carry
        // over.
        Panel bar("##tab-bar", bar_rect, tab_bar_fill(p), ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y));
        // Taking the margins off the 46-point bar leaves a row of 32 points, exactly TAB_HEIGHT.
        const ImRect row(bar_rect.Min + ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y), bar_rect.Max - ImVec2(BAR_MARGIN_X, BAR_MARGIN_Y));
        draw_tab_bar(window, state, row, frame);
        ImGui::GetWindowDrawList()->AddLine(ImVec2(bar_rect.Min.x, bar_rect.Max.y - 0.5f),
                                            ImVec2(bar_rect.Max.x, bar_rect.Max.y - 0.5f), im_color(border_colour(p)));
    }
    {
        Panel central("##central", ImRect(ImVec2(screen.Min.x, bar_rect.Max.y), screen.Max), p.panel, ImVec2(0, 0));
        draw_central_area(window, state);
    }
    if (!frame.dropped_files.empty() && !takes_file_drops(window))
        notify(window.toasts, {tr("Чтобы скопировать файлы в это окно, откройте в нём «Файлы» подключённого сервера"), false});

    // The editor and image viewer windows of every tab, at the font size
    // being edited while the settings dialog is open.
    const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
    // Covers the tabs in the background too, so an open editor stays visible when another tab is
    // chosen. The remote access is built anew in each frame from the session's current SFTP
    // channel.
    for (Session& session : window.tabs) {
        const std::string host = config::host_label(session.profile);
        show_editor_windows(session.editors, {.session_id = session.id,
                                              .host = host,
                                              .centre = centre,
                                              .font_size = state.effective_settings().terminal_font_size,
                                              .remote = editor_remote(state.session_ctx.executor,
                                                                      session.event_sink(state.session_ctx),
                                                                      session.files.sftp)});
        show_image_viewers(session.image_viewers, session.id, host, centre);
    }

    show_window_dialogs(window, state);
    show_palette_step(window, state, frame);

    // The notices belong to the whole application. Emptying the list first means each one is shown
    // once, by whichever window draws next.
    for (AppNotice& notice : std::exchange(state.notices, {})) notify(window.toasts, std::move(notice));
    const bool shows_files = std::ranges::any_of(window.tabs, [&](const Session& session) {
        return session.id == window.active_tab && session.view == ViewMode::Files;
    });
    const ToastsDrawn toasts = show_toasts(window.toasts, {.window_number = window.number, .above_files_bar = shows_files});
    // Rounded up so that the repaint does not come before it is due: 16.3 ms becomes 17.
    if (toasts.repaint_after)
        state.request_repaint(window.number,
                              std::chrono::ceil<std::chrono::milliseconds>(*toasts.repaint_after));

    // A connecting session's status and a running transfer's figures move
    // on their own.
    if (std::ranges::any_of(window.tabs, [](const Session& session) {
            return session.connecting() || has_running_transfers(session.files);
        }))
        state.request_repaint(window.number, std::chrono::milliseconds(250));
}

}  // namespace skelvane::ui::app
