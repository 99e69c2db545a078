/*
 * Draws the toolbar above the file list: buttons for navigation and a path bar that is either a
 * row of clickable folders or a text field. `path_editing` in the view state picks between the
 * two, the pencil turns it on and the field's loss of focus turns it off. A chosen segment or a
 * submitted path ends in `refresh_listing`, called with the folder to show. The folder row also
 * records each segment's rectangle in the view as a drop zone, rebuilt whenever the row is drawn.
 */
#include "ui/sftp_view/path_bar.hpp"

#include <algorithm>
#include <optional>

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "sftp/paths.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/frame.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui {

using i18n::tr;

// Splits on slashes and skips empty parts, so doubled or trailing slashes add nothing:
// "/var//log/" gives "/", "/var" and "/var/log". An empty path gives the root alone.
std::vector<Breadcrumb> breadcrumbs(std::string_view path) {
    std::vector<Breadcrumb> out{{"/", "/"}};
    std::string folder;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            const std::string_view part = path.substr(start, end - start);
            folder += '/';
            folder += part;
            out.push_back({std::string(part), folder});
        }
        // After the last part this becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return out;
}

namespace {

constexpr float kSegmentFontSize = 13.5f;

void breadcrumb_row(FilesViewState& view, const FilesTasks& tasks, const UiPalette& p) {
    view.breadcrumb_drop_zones.clear();
    std::optional<std::string> target;
    const auto segments = breadcrumbs(view.current_dir);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        const bool current = segment.folder == view.current_dir;
        if (i > 0) ImGui::SameLine();
        // The index keeps the ids apart when folders share a name, as in "/a/a".
        ImGui::PushID(static_cast<int>(i));
        const ButtonStyle style{
            .font = font_of(current ? FontFamily::InterSemibold : FontFamily::Proportional, kSegmentFontSize),
            .text_color = current ? p.text : p.text_muted,
            .fill = TRANSPARENT,
            .border_width = 0.0f,
            .corner_radius = 6.0f,
            .min_height = 24.0f,
        };
        const Response button = padded_button(segment.label, style);
        ImGui::PopID();
        // The click is only remembered here; the listing is requested once the whole row and its
        // drop zones are done.
        if (button.clicked && !current && !target) target = segment.folder;
        view.breadcrumb_drop_zones.emplace_back(segment.folder, button.rect);
        // The root's label is already a slash, so a separator after it would show two in a row.
        if (!current && segment.folder != "/") {
            ImGui::SameLine();
            row_label("/", font_of(FontFamily::Proportional, kSegmentFontSize), p.surface_hover,
                      button.rect.GetHeight());
        }
    }
    if (target) refresh_listing(view, std::move(*target), tasks);
}

void path_editor(FilesViewState& view, const FilesTasks& tasks) {
    // Focus goes to the next widget submitted, so this must precede the field. The exchange clears
    // the request, so focus is taken once and the user can leave the field.
    if (std::exchange(view.path_focus_request, false)) ImGui::SetKeyboardFocusHere();
    // Leaves 40 points for the tail: 300 available gives a field of 260.
    const float width = std::max(ImGui::GetContentRegionAvail().x - 40.0f, 40.0f);
    const auto field = text_input(
        TextEdit{.id = "##path-input", .text = &view.path_input, .hint = tr("Путь на сервере"), .desired_width = width});
    // Editing ends on any loss of focus, but only a submitted path that is not blank is opened;
    // otherwise the typed text is dropped.
    if (!field.lost_focus) return;
    view.path_editing = false;
    const std::string typed(trim_white_space(view.path_input));
    if (!typed.empty() && field.submitted) refresh_listing(view, typed, tasks);
}

// Spinner and the pencil, at the right end of the bar.
void path_bar_tail(FilesViewState& view) {
    const float pencil = 30.0f;
    const float spinner_size = 18.0f;
    // Moves leftwards as items are placed. With the edge at 400, the pencil starts at 370 and the
    // spinner at 346, or at 376 when editing hides the pencil.
    float right = ImGui::GetContentRegionMax().x;
    if (!view.path_editing) {
        right -= pencil;
        ImGui::SameLine(right);
        if (icon_button("✏", tr("Ввести путь")).clicked) {
            // The field starts from the current folder, replacing any text left from an earlier
            // edit. It appears in the next frame, since this one has already drawn the segments.
            view.path_input = view.current_dir;
            view.path_editing = true;
            view.path_focus_request = true;
        }
    }
    if (view.loading) {
        right -= spinner_size + 6.0f;
        ImGui::SameLine(right);
        spinner(spinner_size);
    }
}

void path_bar(FilesViewState& view, const FilesTasks& tasks, const UiPalette& p) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, ImGui::GetStyle().ItemSpacing.y));
    if (view.path_editing)
        path_editor(view, tasks);
    else
        breadcrumb_row(view, tasks, p);
    path_bar_tail(view);
    ImGui::PopStyleVar();
}

}  // namespace

void files_toolbar(FilesViewState& view, const FilesTasks& tasks) {
    const UiPalette p = ui_palette();
    if (icon_button("⬆", tr("Вверх")).clicked) refresh_listing(view, sftp::remote_parent(view.current_dir), tasks);
    ImGui::SameLine();
    if (icon_button("🏠", tr("Домашний каталог")).clicked) go_home(view, tasks);
    ImGui::SameLine();
    if (icon_button("⟳", tr("Обновить")).clicked) refresh_current_dir(view, tasks);
    ImGui::SameLine();

    const float width = std::max(ImGui::GetContentRegionAvail().x - 4.0f, 160.0f);
    ImGui::PushID("path-bar");
    FrameScope frame(FrameStyle{.fill = p.background,
                                .corner_radius = 8.0f,
                                .inner_margin = Margin{6.0f, 6.0f, 2.0f, 2.0f},
                                .outer_margin = {},
                                .border_width = 0.0f,
                                .border = TRANSPARENT,
                                .shadow = {}});
    // The 12 points are the frame's left and right inner margins, 6 each.
    ImGui::BeginChild("path-bar-contents", ImVec2(width - 12.0f, 26.0f), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    path_bar(view, tasks, p);
    ImGui::EndChild();
    frame.finish();
    ImGui::PopID();
}

}  // namespace skelvane::ui
