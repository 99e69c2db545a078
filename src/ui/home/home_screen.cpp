/*
 * Draws the hosts tab from top to bottom in one pass and gathers that frame's clicks in the
 * HomeActions it returns. The search row comes before the cards, so text typed in this frame
 * already filters the cards below it. The cards come from a HostListView whose groups hold indices
 * into the host list, and group_rows draws them through show_card_row. Row heights are kept in
 * ImGui storage between frames, so rows scrolled out of view can be skipped without moving the
 * others.
 */
#include "ui/home/home_screen.hpp"

#include <algorithm>
#include <vector>

#include "config/host_address.hpp"
#include "i18n/i18n.hpp"
#include "ui/images/app_icon.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui::home {
namespace {

using i18n::tr;

constexpr float CAPTION_POINTS = 11.5f;
// A first guess at a row of cards, until one has been drawn and measured.
constexpr float ROW_HEIGHT_GUESS = 110.0f;

// The look primary_button draws with, for measuring it.
ButtonStyle primary_style() {
    // The font has to match the one primary_button uses, or the measured width differs from the
    // drawn one and the header's right edge and the centred button drift.
    ButtonStyle style;
    style.font = title_font(14.0f);
    return style;
}

// Buttons from the right end of the row leftwards, centred on `middle`.
class RightToLeft {
public:
    RightToLeft(float right, float middle) : x_(right), middle_(middle) {}
    template <class Button>
    bool add(std::string_view label, const ButtonStyle& style, Button button) {
        // The style serves for measuring and vertical centring; the callable draws with its own
        // look. With right = 1000, a width of 150 and a spacing of 8, the button starts at 850 and
        // the next one ends at 842.
        const float width = button_width(label, style);
        x_ -= width;
        ImGui::SetCursorScreenPos(ImVec2(x_, middle_ - style.min_height * 0.5f));
        const bool clicked = button(label).clicked;
        x_ -= ImGui::GetStyle().ItemSpacing.x;
        bottom_ = std::max(bottom_, ImGui::GetItemRectMax().y);
        return clicked;
    }
    float bottom() const { return bottom_; }

private:
    float x_;
    float middle_;
    float bottom_ = 0.0f;
};

void header(std::size_t host_count, std::size_t groups, HomeActions& actions) {
    const UiPalette p = ui_palette();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float right = at.x + ImGui::GetContentRegionAvail().x;
    ImGui::BeginGroup();
    label(tr("Серверы"), title_font(28.0f), p.text);
    const std::string subtitle = i18n::tr_args(
        i18n::tr_plural("{n} сервер · групп: {groups}|{n} сервера · групп: {groups}|{n} серверов · групп: {groups}",
                        host_count),
        {{"groups", std::to_string(groups)}});
    label(subtitle, body_font(), p.text_muted);
    ImGui::EndGroup();
    // The group makes the two labels one item, so this is the bottom of the whole text block.
    float bottom = ImGui::GetItemRectMax().y;

    RightToLeft buttons(right, (at.y + bottom) * 0.5f);
    // The first button added stands rightmost. With no hosts it is left out, since empty_state
    // offers the same action, and the import button takes the right end.
    if (host_count > 0 && buttons.add(tr("+ Новый сервер"), primary_style(), primary_button)) actions.new_host = true;
    if (buttons.add(tr("Импорт из ~/.ssh/config"), ButtonStyle{}, secondary_button)) actions.import_ssh_config = true;
    bottom = std::max(bottom, buttons.bottom());
    // The buttons left the cursor at the right; the next section starts at the left edge, below
    // the lower of text and buttons.
    ImGui::SetCursorScreenPos(ImVec2(at.x, bottom + ImGui::GetStyle().ItemSpacing.y));
}

void empty_state(HomeActions& actions) {
    const UiPalette p = ui_palette();
    add_space(50.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const CenteredArea area(at.x, at.x + ImGui::GetContentRegionAvail().x);
    area.center_next(96.0f);
    app_icon_texture(96.0f);
    add_space(14.0f);
    const std::string title = tr("Добавьте первый сервер");
    area.center_next(text_size(title_font(20.0f), title).x);
    label(title, title_font(20.0f), p.text);
    const std::string hint = tr("Сохраните адрес и ключи один раз — дальше подключение в один клик.");
    area.center_next(text_size(body_font(), hint).x);
    label(hint, body_font(), p.text_muted);
    add_space(14.0f);
    const std::string add = tr("+ Новый сервер");
    area.center_next(button_width(add, primary_style()));
    if (primary_button(add).clicked) actions.new_host = true;
}

void nothing_found() {
    const UiPalette p = ui_palette();
    add_space(30.0f);
    const std::string text = tr("Ничего не найдено");
    const ImVec2 at = ImGui::GetCursorScreenPos();
    CenteredArea(at.x, at.x + ImGui::GetContentRegionAvail().x).center_next(text_size(body_font(), text).x);
    label(text, body_font(), p.text_muted);
}

// The cards of one group in rows; rows out of sight take their place without
// being drawn. Every row of cards has the same height, measured on the first
// one drawn.
void group_rows(const HostGroup& group, std::span<const config::HostProfile> hosts, const CardColumns& columns,
                const UiPalette& p, std::optional<CardRequest>& pending) {
    ImGuiStorage& memory = temp_memory();
    // Hashed under the group's pushed ID, so each group remembers a height of its own.
    const ImGuiID height_key = ImGui::GetID("card-row-height");
    const float width = ImGui::GetContentRegionAvail().x;
    std::vector<const config::HostProfile*> row;
    // columns.columns must be at least 1, or start would never advance. Seven hosts in three
    // columns give rows starting at 0, 3 and 6, the last with one card.
    for (std::size_t start = 0; start < group.hosts.size(); start += columns.columns) {
        // Read again for each row, so a height measured on one row already holds for the next in
        // the same frame.
        const float height = load_f32(memory, height_key).value_or(ROW_HEIGHT_GUESS);
        if (!ImGui::IsRectVisible(ImVec2(width, height))) {
            // The placeholder keeps the scroll range and the position of later rows as if the
            // cards were there.
            ImGui::Dummy(ImVec2(width, height));
        } else {
            row.clear();
            const std::size_t end = std::min(group.hosts.size(), start + columns.columns);
            // The view must have been built from this same list: its indices are used unchecked.
            for (std::size_t i = start; i < end; ++i) row.push_back(&hosts[group.hosts[i]]);
            show_card_row(row, columns.card_width, p, pending);
            // show_card_row ends in a group, so the last item is the whole row.
            const float drawn = ImGui::GetItemRectSize().y;
            if (drawn != height) store_f32(memory, height_key, drawn);
        }
        add_space(8.0f);
    }
}

void group_caption(const HostGroup& group) {
    std::string caption = group.name.empty() ? tr("Без группы") : one_line(group.name);
    caption += " \u00B7 " + std::to_string(group.hosts.size());
    if (ImGui::IsRectVisible(ImVec2(ImGui::GetContentRegionAvail().x, CAPTION_POINTS)))
        section_heading(caption);
    else
        ImGui::Dummy(ImVec2(0.0f, CAPTION_POINTS));
    add_space(4.0f);
}

void card_area(const HostListView& view, std::span<const config::HostProfile> hosts,
               std::optional<CardRequest>& pending) {
    const UiPalette p = ui_palette();
    // The child takes the height that is left and scrolls on its own, so the header and the search
    // row stay put.
    ImGui::BeginChild("host-cards", ImVec2(0.0f, ImGui::GetContentRegionAvail().y), false);
    if (view.empty()) {
        nothing_found();
    } else {
        const CardColumns columns = card_columns(ImGui::GetContentRegionAvail().x);
        for (const HostGroup& group : view.groups) {
            ImGui::PushID(group.name.c_str(), group.name.c_str() + group.name.size());
            group_caption(group);
            group_rows(group, hosts, columns, p, pending);
            add_space(14.0f);
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}

}  // namespace

SearchRow show_search_row(std::string& search, std::string& quick_connect) {
    const float available = ImGui::GetContentRegionAvail().x;
    // Two equal fields share what remains after 210 points are set aside: 500 available gives 145
    // each, 300 would give 45 and is raised to 80, 1000 would give 395 and is cut to 300.
    const float width = std::clamp((available - 210.0f) * 0.5f, 80.0f, 300.0f);
    const std::string search_hint = tr("🔍  Поиск по имени или адресу");
    text_input({.id = "##host-search", .text = &search, .hint = search_hint, .desired_width = width});
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + 10.0f);
    const std::string connect_hint = tr("Быстрое подключение: user@host[:port]");
    TextEditOutput typed;
    {
        ScopedFont mono(monospace_font());
        typed =
            text_input({.id = "##quick-connect", .text = &quick_connect, .hint = connect_hint, .desired_width = width});
    }
    ImGui::SameLine();
    const bool clicked = secondary_button(tr("Подключиться")).clicked;
    // Submitting the field counts as a click; the text is not checked here, that is left to the
    // caller.
    return SearchRow{clicked || typed.submitted};
}

// search and quick_connect are dereferenced in each frame and must not be null; cache is needed
// once there is a saved host.
HomeActions show_hosts_screen(const HomeScreen& screen) {
    HomeActions actions;
    add_space(22.0f);
    header(screen.hosts.size(), group_count(screen.hosts), actions);
    add_space(14.0f);
    if (show_search_row(*screen.search, *screen.quick_connect).quick_connect_asked) {
        if (auto target = config::parse_quick_connect(*screen.quick_connect)) {
            actions.quick_connect = config::quick_connect_profile(*target);
            screen.quick_connect->clear();
        } else {
            actions.quick_connect_invalid = true;
        }
    }
    add_space(18.0f);
    // Tested after the search row, so a quick connection works with no saved hosts. A search
    // without matches is a different case, which card_area handles.
    if (screen.hosts.empty()) {
        empty_state(actions);
        return actions;
    }
    const HostListView& view = screen.cache->view(screen.hosts, screen.hosts_revision, *screen.search);
    card_area(view, screen.hosts, actions.card);
    return actions;
}

}  // namespace skelvane::ui::home
