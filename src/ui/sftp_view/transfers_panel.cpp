/*
 * Draws the transfers of a files view from its rows, first as a strip of status text, chips and a
 * button, then as cards in a popup above that button. transfers_strip works out the display order
 * and the number of failures once a frame, lets strip_layout share out the width, and hands the
 * order on to the popup. No bytes are moved here: progress is read from the record a row shares
 * with its task, and a cancel only sets a flag in that record. Clearing erases rows, so an index
 * list made before it must be made again.
 */
#include "ui/sftp_view/transfers_panel.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "i18n/i18n.hpp"
#include "ui/fonts/font_selection.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/frame.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/response.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/widgets/text.hpp"
#include "ui/sftp_view/transfers.hpp"

namespace skelvane::ui {

namespace {

using i18n::tr;

// Added to the measured text of the popup button; as the text is drawn centred, 12 points stay
// free on either side.
constexpr float BUTTON_PADDING = 24.0f;
constexpr float MIN_STATUS_WIDTH = 40.0f;
constexpr float CARDS_MAX_HEIGHT = 320.0f;
constexpr float APPEAR_SECONDS = 0.16f;

bool running(const sftp::Transfer& row) { return std::holds_alternative<sftp::TransferRunningState>(row.state); }
// A cancelled transfer ends in the failed state like a real failure, and only the flag in its
// progress record tells the two apart. A row whose flag is set but which still runs is therefore
// not cancelled yet, and a failed row without a record counts as a real failure.
bool cancelled(const sftp::Transfer& row) {
    return std::holds_alternative<sftp::TransferFailedState>(row.state) && row.progress && row.progress->cancelled;
}

// done / total clamped to 0..1, 0 while nothing is known.
float fraction(const sftp::Transfer& row) {
    if (!row.progress) return 0.0f;
    // Read once into a local, since the task shares this record: the value tested against zero is
    // then the one divided by.
    const std::uint64_t total = row.progress->total;
    if (total == 0) return 0.0f;
    // Divided as doubles because a float cannot hold large byte counts exactly. The upper clamp
    // matters when more is moved than was announced: 150 of 100 bytes gives 1.0, so a bar stays
    // inside its track.
    return static_cast<float>(std::min(1.0, static_cast<double>(row.progress->done) / static_cast<double>(total)));
}

Rgba state_color(const sftp::Transfer& row, const UiPalette& p) {
    if (running(row)) return p.accent;
    if (std::holds_alternative<sftp::TransferDoneState>(row.state)) return p.success;
    return cancelled(row) ? p.text_muted : p.danger;
}

// Hashes the session id with the name's hash as the seed. The result does not depend on the ImGui
// ID stack, and each session gets a popup of its own.
ImGuiID salted(std::string_view name, std::uint64_t session_id) {
    return ImHashData(&session_id, sizeof session_id, ImHashStr(name.data(), name.size()));
}

FontSelection strip_font() { return font_of(FontFamily::Proportional, 13.0f); }

// One line, elided, vertically centred in the strip's height.
void status_label(std::string_view text, float width, const UiPalette& p) {
    const Response r = allocate(ImGui::GetID("status"), ImVec2(width, TRANSFER_CHIP_HEIGHT), Sense::Hover);
    if (!r.visible) return;
    const std::string shown = elide(body_font(), text, width);
    draw_text(*ImGui::GetWindowDrawList(), body_font(),
              ImVec2(r.rect.Min.x, r.rect.GetCenter().y - text_size(body_font(), shown).y * 0.5f), p.text_muted, shown);
}

// Label, then along the bottom the progress of a running row.
void chip(const sftp::Transfer& row, const UiPalette& p) {
    // Every chip asks for the same name "chip", so the row's id has to be on the ID stack to keep
    // them apart, even when two labels are equal.
    ImGui::PushID(static_cast<int>(row.id));
    const Response r = allocate(ImGui::GetID("chip"), ImVec2(TRANSFER_CHIP_WIDTH, TRANSFER_CHIP_HEIGHT), Sense::Hover);
    ImGui::PopID();
    if (!r.visible) return;
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    const ImRect box = r.rect;
    painter.AddRectFilled(box.Min, box.Max, im_color(mix(p.panel, p.text, r.hovered ? 0.10f : 0.06f)), 12.0f);
    const float middle = box.GetCenter().y;
    float text_left = box.Min.x + 10.0f;
    if (!running(row)) {
        const FontSelection icon = font_of(FontFamily::Proportional, 12.0f);
        const std::string_view glyph = std::holds_alternative<sftp::TransferDoneState>(row.state) ? "✔" : "✖";
        draw_text(painter, icon, ImVec2(text_left, middle - text_size(icon, glyph).y * 0.5f), state_color(row, p), glyph);
        // Room for the mark of an ended row, which the label gives up: in a 160-point chip a
        // running label gets 140 points, an ended one 124.
        text_left += 16.0f;
    }
    const FontSelection font = font_of(FontFamily::Proportional, 12.5f);
    const std::string shown = elide(font, row.label, box.Max.x - 10.0f - text_left);
    draw_text(painter, font, ImVec2(text_left, middle - text_size(font, shown).y * 0.5f), p.text, shown);
    if (running(row)) {
        // A track 2 points high just above the chip's bottom edge, inset by 10 points like the
        // label. It is 140 points wide, so a transfer at one half fills 70.
        const ImVec2 from(box.Min.x + 10.0f, box.Max.y - 4.0f);
        const ImVec2 to(box.Max.x - 10.0f, box.Max.y - 2.0f);
        painter.AddRectFilled(from, to, im_color(mix(p.panel, p.text, 0.15f)), 1.0f);
        const float filled = (to.x - from.x) * fraction(row);
        if (filled > 0.0f) painter.AddRectFilled(from, ImVec2(from.x + filled, to.y), im_color(p.accent), 1.0f);
    }
    // The label may have been elided and the chip has no room for the status, so the tooltip gives
    // both in full.
    attach_tooltip(r, row.label + "\n" + transfer_status_text(row));
}

// Used both to measure the button in transfers_strip and to draw it in popup_button, so the two
// cannot drift apart. Two failures give " · ✖2", none an empty string.
std::string failed_part(std::size_t failed) { return failed == 0 ? std::string() : " · ✖" + std::to_string(failed); }

// The button at the end of the strip; its text in two colours.
Response popup_button(std::string_view text, std::size_t failed, float width, const UiPalette& p) {
    const Response r = allocate(ImGui::GetID("transfers-all"), ImVec2(width, TRANSFER_CHIP_HEIGHT), Sense::Click);
    if (r.visible) {
        ImDrawList& painter = *ImGui::GetWindowDrawList();
        if (r.hovered) painter.AddRectFilled(r.rect.Min, r.rect.Max, im_color(mix(p.panel, p.text, 0.10f)), 8.0f);
        const FontSelection font = strip_font();
        const std::string tail = failed_part(failed);
        // Both parts are measured as one string so that the pair is centred; the tail then starts
        // where the first part ends.
        const float full = text_size(font, std::string(text) + tail).x;
        ImVec2 at(r.rect.GetCenter().x - full * 0.5f, r.rect.GetCenter().y - text_size(font, text).y * 0.5f);
        draw_text(painter, font, at, p.text, text);
        at.x += text_size(font, text).x;
        if (!tail.empty()) draw_text(painter, font, at, p.danger, tail);
    }
    attach_tooltip(r, tr("Все передачи"));
    return r;
}

void progress_bar(float fraction, const UiPalette& p) {
    const float width = ImGui::GetContentRegionAvail().x;
    // The name "bar" is the same for each row and relies on the row id that card has pushed.
    const Response r = allocate(ImGui::GetID("bar"), ImVec2(width, 6.0f), Sense::Hover);
    if (!r.visible) return;
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    painter.AddRectFilled(r.rect.Min, r.rect.Max, im_color(mix(p.panel, p.text, 0.15f)), 3.0f);
    if (fraction > 0.0f)
        painter.AddRectFilled(r.rect.Min, ImVec2(r.rect.Min.x + width * fraction, r.rect.Max.y), im_color(p.accent), 3.0f);
}

void card(sftp::Transfer& row, const UiPalette& p) {
    FrameStyle style;
    style.fill = p.surface;
    style.border_width = 1.0f;
    style.border = p.surface_hover;
    style.corner_radius = 12.0f;
    style.inner_margin = Margin{10.0f, 10.0f, 6.0f, 6.0f};
    style.shadow = Shadow{0.0f, 3.0f, 12.0f, 0.0f, black(p.dark ? 70 : 22)};
    ImGui::PushID(static_cast<int>(row.id));
    // The 20 points are the frame's left and right margins of 10 each, so a region of 380 leaves
    // 360 for the contents.
    const float width = ImGui::GetContentRegionAvail().x - 20.0f;
    framed(style, [&] {
        ImGui::BeginGroup();
        const bool is_running = running(row);
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // A running card keeps 30 points at the right for its cancel button. With a width of 360
        // and a spacing of 8 the label is elided at 322, and the button starts at 330.
        const float label_width = is_running ? width - 30.0f - spacing : width;
        label(elide(body_font(), row.label, label_width), body_font(), p.text);
        if (is_running) {
            ImGui::SameLine(ImGui::GetCursorStartPos().x + width - 30.0f);
            // Only the request is recorded. The row keeps its running state, and its button, until
            // the task's outcome is stored in it; from then on it shows as cancelled.
            if (icon_button("✖", tr("Отменить")).clicked && row.progress) row.progress->cancelled = true;
        }
        const FontSelection small = small_font();
        // The order of these tests matters: a cancelled row also holds the failed state, so it
        // must be caught before the branch that prints the error message. A row in neither ended
        // state gets the progress bar.
        if (std::holds_alternative<sftp::TransferDoneState>(row.state)) {
            label(elide(small, "✔ " + transfer_status_text(row), width), small, p.success);
        } else if (cancelled(row)) {
            label(tr("Отменено"), small, p.text_muted);
        } else if (const auto* failed = std::get_if<sftp::TransferFailedState>(&row.state)) {
            // The message wraps instead of being elided, so the height of a card depends on its
            // text. That is why popup_contents remembers a height per row and not one for all.
            wrapped_label("✖ " + failed->message, small, p.danger, width);
        } else {
            ImGui::PushItemWidth(width);
            progress_bar(fraction(row), p);
            ImGui::PopItemWidth();
            label(elide(small, transfer_status_text(row), width), small, p.text_muted);
        }
        // Keeps the card as wide as the popup whatever its texts.
        ImGui::Dummy(ImVec2(width, 0.0f));
        ImGui::EndGroup();
    });
    ImGui::PopID();
}

// `order`: the display order of the rows as they are when called.
void popup_contents(FilesViewState& view, std::vector<std::size_t> order, ImGuiID popup, const UiPalette& p) {
    // Fades the whole popup in over APPEAR_SECONDS; the matching pop stands at the end, so an
    // early return in between would leave the style stack unbalanced.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, appear_progress(*ImGui::GetCurrentContext(), popup, APPEAR_SECONDS));
    // Taken while the cursor is still at the start of the line, before the title moves it; the
    // clear button is set flush with this edge.
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    label(tr("Передачи"), font_of(FontFamily::InterSemibold, 15.0f), p.text);
    if (!std::ranges::all_of(view.transfers, running)) {
        const std::string clear = tr("Очистить завершённые");
        ImGui::SameLine(right - button_width(clear));
        if (secondary_button(clear).clicked) {
            clear_finished_transfers(view);
            // Erasing shifts the rows down, so the old indices could point past the end in the
            // loop below: of five rows with only the last one running, index 4 becomes index 0.
            order = transfer_display_order(view.transfers);
        }
    }
    add_space(4.0f);
    {
        ScrollArea cards("transfer-cards", CARDS_MAX_HEIGHT);
        // Only the cards in sight are drawn; the others take the height
        // they had when last drawn (a new one that of the last card drawn).
        ImGuiStorage& memory = temp_memory();
        const ImGuiID heights = ImGui::GetID("card-heights");
        const float width = ImGui::GetContentRegionAvail().x;
        float last_height = load_f32(memory, heights).value_or(0.0f);
        for (std::size_t index : order) {
            sftp::Transfer& row = view.transfers[index];
            // Keyed by the row's id and not its index, so a height stays with its row when rows
            // are cleared or change places.
            const ImGuiID key = ImHashData(&row.id, sizeof row.id, heights);
            const float known = load_f32(memory, key).value_or(last_height);
            const float top = ImGui::GetCursorPosY();
            // A known height of 0 means that no card has been measured so far, so the card is
            // drawn to learn it. Otherwise a card out of sight only moves the cursor, which keeps
            // the scroll range and the cards after it in place.
            if (known > 0.0f && !ImGui::IsRectVisible(ImVec2(width, known))) {
                ImGui::SetCursorPosY(top + known);
                continue;
            }
            card(row, p);
            add_space(4.0f);
            // Measured after the gap, so the stored height includes it and a skipped card takes
            // just as much room as a drawn one.
            last_height = ImGui::GetCursorPosY() - top;
            store_f32(memory, key, last_height);
        }
        store_f32(memory, heights, last_height);
    }
    ImGui::PopStyleVar();
}

}  // namespace

// The room is reckoned with the partial-list text, because whether all chips fit is known only
// afterwards. Take avail 800, spacing 8, w_some 120, w_all 16, three rows and a status of 200: the
// button needs 144, the status keeps its 200, and 448 / 168 gives two chips. With two rows the
// same two chips would be the whole list, and the button would shrink to 40.
StripLayout strip_layout(float avail, float spacing, float w_some, float w_all, std::size_t rows, float status) {
    const float chip_step = TRANSFER_CHIP_WIDTH + spacing;
    StripLayout layout;
    const float status_room = std::min(status, avail - (w_some + BUTTON_PADDING) - spacing);
    // With w_some 120 and a spacing of 8, an avail of 200 leaves 48 points and a longer status is
    // elided to that; an avail of 190 leaves 38, so it is dropped and the chips get its room.
    if (status_room >= MIN_STATUS_WIDTH) layout.status_width = status_room;
    const float fit = std::floor((avail - layout.status_width - (w_some + BUTTON_PADDING) - spacing) / chip_step);
    // The test comes before the cast because converting a negative float to an unsigned type is
    // undefined, and a narrow strip does make fit negative.
    layout.chips = fit <= 0.0f ? 0 : std::min(rows, static_cast<std::size_t>(fit));
    layout.button_width = (layout.chips == rows ? w_all : w_some) + BUTTON_PADDING;
    return layout;
}

std::size_t failed_transfers(const std::vector<sftp::Transfer>& rows) {
    return static_cast<std::size_t>(std::ranges::count_if(rows, [](const sftp::Transfer& row) {
        return std::holds_alternative<sftp::TransferFailedState>(row.state) && !cancelled(row);
    }));
}

std::vector<std::size_t> transfer_display_order(const std::vector<sftp::Transfer>& rows) {
    // Rows are appended with rising ids, so walking them backwards lists each
    // group newest first; the sort runs only for rows put there otherwise.
    std::vector<std::size_t> order;
    order.reserve(rows.size());
    // One backward pass per rank. Rows done, running, failed, running, in the order they were
    // added, come out as indices 3, 1, 2, 0.
    for (int rank = 0; rank < 3; ++rank)
        for (std::size_t i = rows.size(); i-- > 0;)
            if (sftp::transfer_row_rank(rows[i]) == rank) order.push_back(i);
    if (!std::ranges::is_sorted(order, [&](std::size_t a, std::size_t b) {
            return sftp::transfer_row_order(rows[a], rows[b]);
        }))
        sftp::stable_sort_transfer_rows(order, rows);
    return order;
}

void clear_finished_transfers(FilesViewState& view) {
    std::erase_if(view.transfers, [](const sftp::Transfer& row) { return !running(row); });
}

void transfers_strip(FilesViewState& view, std::string_view status_text, float avail, std::uint64_t session_id) {
    const UiPalette p = ui_palette();
    if (view.transfers.empty()) {
        // Without rows there is neither button nor popup, so clearing the last row from within the
        // popup takes it off the screen in the next frame. The width is kept positive for a strip
        // with no room.
        status_label(status_text, std::max(1.0f, avail), p);
        return;
    }
    std::vector<std::size_t> order = transfer_display_order(view.transfers);
    const std::size_t failed = failed_transfers(view.transfers);
    const std::string some = tr("Показать все ({n})", {{"n", std::to_string(view.transfers.size())}});
    const std::string all = "☰";
    const FontSelection font = strip_font();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const StripLayout layout =
        strip_layout(avail, spacing, text_size(font, some + failed_part(failed)).x,
                     text_size(font, all + failed_part(failed)).x, order.size(), text_size(body_font(), status_text).x);
    const float strip_left = ImGui::GetCursorPosX();
    bool first = true;
    // Puts each item but the first on the line of the one before it; the first starts at the
    // cursor, whether it is the status or a chip.
    const auto next_item = [&] {
        if (!first) ImGui::SameLine();
        first = false;
    };
    if (layout.status_width > 0.0f) {
        next_item();
        status_label(status_text, layout.status_width, p);
    }
    for (std::size_t i = 0; i < layout.chips; ++i) {
        next_item();
        // Chips take the front of the display order, so when room is short the running transfers
        // are the last to be left out.
        chip(view.transfers[order[i]], p);
    }
    // The button keeps its place at the strip's right end, and so does the
    // popup anchored to it, however the status and the chips change.
    if (first)
        ImGui::SetCursorPosX(strip_left + avail - layout.button_width);
    else
        ImGui::SameLine(strip_left + avail - layout.button_width);
    first = false;
    const ImGuiID popup = salted("transfers-popup", session_id);
    // The same test as in strip_layout picks the text, so the button is as wide as the text it
    // shows needs.
    const Response button = popup_button(layout.chips == order.size() ? all : some, failed, layout.button_width, p);

    // While the popup is open a press anywhere outside it, the button too,
    // closes it and reaches nothing under it: the button only opens.
    if (button.clicked) ImGui::OpenPopupEx(popup);

    // The pivot (1, 1) puts the popup's bottom right corner on the button's top right one. It is
    // set every frame, so the popup grows upwards as its cards change height.
    ImGui::SetNextWindowPos(ImVec2(button.rect.Max.x, button.rect.Min.y), ImGuiCond_Always, ImVec2(1.0f, 1.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(TRANSFERS_POPUP_WIDTH, 0.0f), ImVec2(TRANSFERS_POPUP_WIDTH, FLT_MAX));
    // Window padding is read when the popup begins, so the style is popped straight after and does
    // not reach windows opened inside it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(MENU_MARGIN, MENU_MARGIN));
    const bool shown = ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                      ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    if (shown) {
        // In the frame that closes the popup its contents are skipped, but EndPopup must still
        // run, as it has to match each begin that returned true.
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
            ImGui::CloseCurrentPopup();
        else
            popup_contents(view, std::move(order), popup, p);
        ImGui::EndPopup();
    }
}

}  // namespace skelvane::ui
