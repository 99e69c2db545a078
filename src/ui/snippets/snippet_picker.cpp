/*
 * Shows a searchable list of snippets in a popup and returns what the user picked: a command to
 * send, or the wish to open the manager. The search text and the "to all" flag belong to the
 * caller and so last from frame to frame, while the pick is returned only in the frame of the
 * click. snippet_input_bytes separately turns a command into the bytes to type into a terminal.
 */
#include "ui/snippets/snippet_picker.hpp"

#include <algorithm>

#include <imgui.h>

#include "core/fuzzy_score.hpp"
#include "core/text.hpp"
#include "core/text_order.hpp"
#include "i18n/i18n.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/response.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui::snippets {
namespace {

using i18n::tr;

constexpr float MIN_WIDTH = 360.0f;
constexpr float ROW_HEIGHT = 28.0f;
constexpr float ROW_PADDING = 8.0f;
constexpr std::size_t COMMAND_CHARS = 34;

// Takes the query already lower-cased by show_snippet_picker. Name and command are scored as one
// text, so a query may match partly in each.
bool matches(std::string_view query, const config::Snippet& snippet) {
    if (query.empty()) return true;
    return fuzzy_score(query, snippet.name + " " + snippet.command).has_value();
}

// One snippet as a button: its name on the left, its command's first line on
// the right; true when clicked.
bool snippet_row(const config::Snippet& snippet, float width, Rgba text, Rgba muted) {
    const std::string id = snippet.id.to_string();
    const Response r = allocate(ImGui::GetID(id.c_str()), ImVec2(width, ROW_HEIGHT), Sense::Click);
    if (r.visible) {
        ImDrawList& painter = *ImGui::GetWindowDrawList();
        if (r.hovered) painter.AddRectFilled(r.rect.Min, r.rect.Max, im_color(ui_palette().surface_hover), 6.0f);
        const FontSelection name_font = title_font(13.5f);
        const FontSelection command_font = font_of(FontFamily::Monospace, 12.0f);
        const std::string command = one_line(first_line_ellipsized(snippet.command, COMMAND_CHARS));
        const ImVec2 command_size = text_size(command_font, command);
        // The command is placed first, from the right, and the name gets what is left. In a row of
        // 360 points a command 200 wide starts at 152, which leaves 136 for the name; the clamp
        // covers a command that takes nearly the whole row.
        const float command_left = r.rect.Max.x - ROW_PADDING - command_size.x;
        const std::string name =
            elide(name_font, one_line(snippet.name), std::max(0.0f, command_left - r.rect.Min.x - 2.0f * ROW_PADDING));
        const float middle = r.rect.GetCenter().y;
        draw_text(painter, name_font, ImVec2(r.rect.Min.x + ROW_PADDING, middle - name_font.size * 0.5f), text, name);
        draw_text(painter, command_font, ImVec2(command_left, middle - command_size.y * 0.5f), muted, command);
    }
    attach_tooltip(r, snippet.command);
    return r.clicked;
}

}  // namespace

std::optional<SnippetPick> show_snippet_picker(std::string& search, std::span<const config::Snippet> snippets,
                                               std::size_t connected_sessions, bool& to_all, Rgba text, Rgba muted) {
    std::optional<SnippetPick> pick;
    const float width = std::max(MIN_WIDTH, ImGui::GetContentRegionAvail().x);
    text_input({.id = "##snippet-search", .text = &search, .hint = tr("🔎  Найти команду"), .desired_width = width});
    add_space(4.0f);
    const std::string query = lower_full(search);
    bool shown = false;
    {
        ScrollArea rows("snippet-rows", 320.0f, width);
        for (const config::Snippet& snippet : snippets) {
            if (!matches(query, snippet)) continue;
            shown = true;
            // The checkbox is drawn further down, so a click on a row takes to_all as it stood
            // after the previous frame.
            if (snippet_row(snippet, ImGui::GetContentRegionAvail().x, text, muted))
                pick = SnippetPick{SnippetPick::Kind::Send, snippet.command, snippet.run, to_all};
        }
    }
    if (!shown) label(tr("Нет подходящих сниппетов"), body_font(), muted);
    ImGui::Separator();
    const float left = ImGui::GetCursorScreenPos().x;
    // With fewer than two connected sessions there is no choice to make, so the box is disabled;
    // the flag itself is not reset.
    ImGui::BeginDisabled(connected_sessions < 2);
    checkbox(tr("Во все сессии ({sessions})", {{"sessions", std::to_string(connected_sessions)}}) + "##to-all", to_all);
    ImGui::EndDisabled();
    const std::string manage = tr("Управлять…");
    // SameLine counts from the window's left edge including the scrolled part, while left is a
    // screen position, hence the window position is taken off and the scroll added.
    ImGui::SameLine(left + width - button_width(manage) - ImGui::GetWindowPos().x + ImGui::GetScrollX());
    if (secondary_button(manage).clicked) pick = SnippetPick{SnippetPick::Kind::OpenManager, {}, false, false};
    if (pick) ImGui::CloseCurrentPopup();
    return pick;
}

std::string snippet_input_bytes(std::string_view command, bool run) {
    std::string bytes(command);
    // A terminal expects a carriage return for Enter, so "a\nb" with run set becomes "a\rb\r";
    // without run the last line is left for the user to confirm.
    std::ranges::replace(bytes, '\n', '\r');
    if (run) bytes.push_back('\r');
    return bytes;
}

std::string first_line_ellipsized(std::string_view text, std::size_t max_chars) {
    std::string_view line = text.substr(0, text.find('\n'));
    // The line is shorter than the text only when a newline was found, so this drops the "\r" of a
    // "\r\n" ending and leaves one at the very end of the text alone.
    if (line.size() < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    std::size_t chars = 0;
    std::size_t cut = 0;  // byte offset after max_chars - 1 characters
    for (std::size_t pos = 0; pos < line.size(); pos = next_char_offset(line, pos)) {
        // Remembers where the last allowed character begins, as the ellipsis takes its place. For
        // "abcdef" and a limit of 4 the cut is at 3, giving "abc…", while "abcd" is returned
        // whole. Stepping by character keeps the cut from splitting a multi-byte one.
        if (++chars == max_chars) cut = pos;
    }
    if (chars <= max_chars) return std::string(line);
    if (max_chars == 0) return "…";
    return std::string(line.substr(0, cut)) + "…";
}

}  // namespace skelvane::ui::snippets
