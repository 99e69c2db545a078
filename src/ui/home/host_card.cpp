/*
 * Draws a row of host cards and reports what was clicked on them. Within a card, top_row and
 * button_row note the chosen action, and show_card joins it with the host's id in the caller's
 * pending request. The card's highlight follows the hover state stored by the previous frame, so a
 * change is stored and another frame requested. The avatar is painted straight into the window's
 * draw list as a shaded disc, with its colours and initials taken from the label.
 */
#include "ui/home/host_card.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "config/labels.hpp"
#include "i18n/i18n.hpp"
#include "ui/home/host_avatar.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/style/im_color.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::home {
namespace {

using i18n::tr;

// Also the gap between the buttons of a card, since show_card_row pushes it as the item spacing.
constexpr float CARD_GAP = 14.0f;
// The card's inner margins and border.
constexpr float CARD_CHROME = 28.0f;
constexpr float HOVER_SECONDS = 0.15f;
constexpr float AVATAR = 42.0f;
constexpr float ICON = 30.0f;
// Below this the SFTP button shows only its icon.
constexpr float WIDE_BUTTONS = 250.0f;
constexpr float PILL_POINTS = 11.5f;
constexpr float PILL_MARGIN_X = 8.0f;

constexpr std::array<std::array<Rgba, 2>, 6> AVATAR_COLOURS{{
    {rgb(122, 162, 247), rgb(187, 154, 247)},
    {rgb(42, 195, 222), rgb(122, 162, 247)},
    {rgb(158, 206, 106), rgb(42, 195, 222)},
    {rgb(255, 158, 100), rgb(247, 118, 142)},
    {rgb(187, 154, 247), rgb(247, 118, 142)},
    {rgb(224, 175, 104), rgb(255, 158, 100)},
}};

// The host's name: one line, cut to fit; a double click asks to connect.
bool name_label(std::string_view text, ImVec2 at, float max_width, const UiPalette& p) {
    const FontSelection font = title_font(15.5f);
    const std::string shown = elide(font, text, max_width);
    ImGui::SetCursorScreenPos(at);
    // The clickable area is the shortened text, not the full max_width.
    const Response r = allocate(ImGui::GetID("host-name"), text_size(font, shown), Sense::Click);
    attach_tooltip(r, tr("Двойной клик — подключиться"));
    if (r.visible) draw_text(*ImGui::GetWindowDrawList(), font, r.rect.Min, p.text, shown);
    return r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
}

void muted_line(std::string_view text, ImVec2 at, float max_width, const UiPalette& p) {
    const FontSelection font = font_of(FontFamily::Proportional, 12.5f);
    ImGui::SetCursorScreenPos(at);
    label(elide(font, text, max_width), font, p.text_muted);
}

// The avatar, the name and address, and the sign-in pill at the right end.
void top_row(const config::HostProfile& host, std::string_view name, float width, const UiPalette& p,
             std::optional<HostCardAction>& asked) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const std::string pill_text = config::auth_method_label(host.auth);
    const float pill_width =
        text_size(font_of(FontFamily::Proportional, PILL_POINTS), pill_text).x + 2.0f * PILL_MARGIN_X;
    // The pill is placed first because its width decides how much is left for the name.
    ImGui::SetCursorScreenPos(ImVec2(at.x + width - pill_width, at.y));
    pill_label(pill_text, p.accent);

    ImGui::SetCursorScreenPos(at);
    draw_host_avatar(name);
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    // These two heights must equal the point sizes in name_label and muted_line, or the lines are
    // no longer centred beside the avatar.
    const float name_height = 15.5f;
    const float address_height = 12.5f;
    const float column = name_height + spacing + address_height;
    const float text_x = at.x + AVATAR + CARD_GAP + 4.0f;
    // For an inner width of 300 and a pill of 70, the text starts at 60 and gets 300 - 70 - 14 -
    // 60 = 156 points.
    const float text_width = std::max(0.0f, at.x + width - pill_width - CARD_GAP - text_x);
    const float top = at.y + (AVATAR - column) * 0.5f;
    if (name_label(name, ImVec2(text_x, top), text_width, p)) asked = HostCardAction::Connect;
    muted_line(one_line(config::address_label(host)), ImVec2(text_x, top + name_height + spacing), text_width, p);
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + AVATAR + spacing));
}

// Connect and SFTP on the left; edit, duplicate and delete at the right end.
void button_row(float width, std::optional<HostCardAction>& asked) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float icons_top = at.y + 1.0f;  // 30-point icons beside 32-point buttons
    struct Icon {
        std::string_view glyph;
        std::string_view tooltip;
        HostCardAction action;
    };
    // Listed from the right end inwards, so the screen shows edit, duplicate, delete.
    const std::array<Icon, 3> icons{{
        {"🗑", "Удалить", HostCardAction::Delete},
        {"📋", "Дублировать", HostCardAction::Duplicate},
        {"✏", "Изменить", HostCardAction::Edit},
    }};
    float x = at.x + width;
    for (const Icon& icon : icons) {
        x -= ICON;
        ImGui::SetCursorScreenPos(ImVec2(x, icons_top));
        if (icon_button(icon.glyph, tr(icon.tooltip)).clicked) asked = icon.action;
        x -= CARD_GAP;
    }
    // The three icons with their gaps take 3 * (30 + 14) = 132 points, so the wide SFTP button
    // needs an inner width of at least 382.
    const float left_width = x - at.x;

    ImGui::SetCursorScreenPos(at);
    if (primary_button(tr("▶ Подключиться")).clicked) asked = HostCardAction::Connect;
    ImGui::SameLine();
    if (left_width < WIDE_BUTTONS) {
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, icons_top));
        if (icon_button("📁", tr("Файлы (SFTP)")).clicked) asked = HostCardAction::OpenFiles;
    } else if (secondary_button("📁 SFTP").clicked) {
        asked = HostCardAction::OpenFiles;
    }
}

void show_card(const config::HostProfile& host, float card_width, const UiPalette& p,
               std::optional<CardRequest>& pending) {
    // The widgets inside use the same names on each card; the host's id keeps them apart.
    ImGui::PushID(host.id.to_string().c_str());
    ImGuiStorage& memory = temp_memory();
    const ImGuiID hover_key = ImGui::GetID("host-card-hover");
    // The frame's colours are needed before its contents are laid out, when this frame's hover is
    // not yet known.
    const bool was_hovered = load_i32(memory, hover_key).value_or(0) != 0;
    const float t = animate_bool(derived_id(hover_key, "anim"), was_hovered, HOVER_SECONDS);

    const std::string name = one_line(config::host_label(host));
    const float width = std::max(0.0f, card_width - CARD_CHROME);
    std::optional<HostCardAction> asked;
    FrameScope frame(lerp_card_colors(p, t));
    top_row(host, name, width, p, asked);
    add_space(10.0f);
    button_row(width, asked);
    const Response card = frame.finish();

    // Without the request the new state might not be drawn until the next input.
    if (card.hovered != was_hovered) {
        store_i32(memory, hover_key, card.hovered ? 1 : 0);
        request_repaint();
    }
    // Written just on a request, so a card drawn later does not clear what an earlier one asked.
    if (asked) pending = CardRequest{*asked, host.id};
    ImGui::PopID();
}

}  // namespace

void show_card_row(std::span<const config::HostProfile* const> hosts, float card_width, const UiPalette& p,
                   std::optional<CardRequest>& pending) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(CARD_GAP, ImGui::GetStyle().ItemSpacing.y));
    // group_rows takes the size of this group as the height of the row.
    ImGui::BeginGroup();
    bool first = true;
    for (const config::HostProfile* host : hosts) {
        if (!std::exchange(first, false)) ImGui::SameLine();
        show_card(*host, card_width, p, pending);
    }
    ImGui::EndGroup();
    ImGui::PopStyleVar();
}

void draw_host_avatar(std::string_view label) {
    const Response r = allocate(0, ImVec2(AVATAR, AVATAR), Sense::Hover);
    if (!r.visible) return;
    // avatar_colour_index gives 0 to 5; its modulus and the number of colour pairs must change
    // together.
    const auto& [first, second] = AVATAR_COLOURS[avatar_colour_index(label)];
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImVec2 c = r.rect.GetCenter();
    const float radius = AVATAR * 0.5f;
    // The triangles below have hard edges; this circle under them brings the draw list's smoothed
    // rim.
    painter.AddCircleFilled(c, radius, im_color(first), 48);

    // A disc shaded from the first colour (upper left) to the second.
    constexpr int RIM = 33;
    // 32 triangles need 96 indices, and the centre with 33 rim points needs 34 vertices. The
    // writes below must match these counts exactly.
    painter.PrimReserve(3 * (RIM - 1), RIM + 1);
    const ImVec2 uv = painter._Data->TexUvWhitePixel;
    // Read after PrimReserve, which can restart the vertex numbering, and before PrimWriteVtx
    // advances it.
    const auto base = static_cast<ImDrawIdx>(painter._VtxCurrentIdx);
    painter.PrimWriteVtx(c, uv, im_color(mix(first, second, 0.5f)));
    for (int k = 1; k <= RIM; ++k) {
        // Point 33 falls on point 1 again after a full turn, which closes the disc.
        const float theta = static_cast<float>(k - 1) / 32.0f * 2.0f * std::numbers::pi_v<float>;
        // sin + cos runs from -1.414 to 1.414, so f runs from about 0 to 1. Screen y grows
        // downwards: 45 degrees is the lower right with f near 1, 225 degrees the upper left with
        // f near 0.
        const float f = std::clamp((std::sin(theta) + std::cos(theta)) * 0.3535f + 0.5f, 0.0f, 1.0f);
        painter.PrimWriteVtx(ImVec2(c.x + radius * std::cos(theta), c.y + radius * std::sin(theta)), uv,
                             im_color(mix(first, second, f)));
    }
    // Triangle k joins the centre with rim points k - 1 and k; the first is base, base + 1, base +
    // 2.
    for (int k = 2; k <= RIM; ++k) {
        painter.PrimWriteIdx(base);
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + k - 1));
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
    }
    draw_text_centered(painter, title_font(15.96f), c, white(), host_initials(label));
}

}  // namespace skelvane::ui::home
