#include "ui/widgets/text_input.hpp"

#include <algorithm>

#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/style/visuals.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/fields.hpp"
#include "ui/widgets/paint.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {
namespace {

constexpr float FIELD_PADDING_X = 10.0f;
constexpr float SECRET_ROW_WIDTH = 300.0f;

int resize_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

bool show_edit(const TextEdit& edit) {
    std::string& text = *edit.text;
    const std::string id(edit.id);
    ImGuiInputTextFlags flags = edit.flags | ImGuiInputTextFlags_CallbackResize;
    if (edit.password) flags |= ImGuiInputTextFlags_Password;
    if (edit.multiline) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float height =
            std::max(FIELD_MIN_HEIGHT,
                     ImGui::GetTextLineHeight() * static_cast<float>(edit.desired_rows) + 2.0f * style.FramePadding.y);
        const float width = edit.desired_width == 0.0f ? ImGui::CalcItemWidth() : edit.desired_width;
        return ImGui::InputTextMultiline(id.c_str(), text.data(), text.capacity() + 1, ImVec2(width, height), flags,
                                         resize_string, &text);
    }
    if (edit.desired_width != 0.0f) ImGui::SetNextItemWidth(edit.desired_width);
    const std::string hint(edit.hint);
    return ImGui::InputTextWithHint(id.c_str(), hint.c_str(), text.data(), text.capacity() + 1, flags, resize_string,
                                    &text);
}

}  // namespace

TextEditOutput text_input(const TextEdit& edit) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    ImDrawListSplitter slot;
    slot.Split(painter, 2);
    slot.SetCurrentChannel(painter, 1);

    const float font_size = ImGui::GetFontSize();
    const float pad_y = std::max(7.0f, (FIELD_MIN_HEIGHT - font_size) * 0.5f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(FIELD_PADDING_X, pad_y));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    const bool changed = show_edit(edit);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);

    ImGuiContext& g = *GImGui;
    TextEditOutput out;
    Response& r = out.response;
    r.id = g.LastItemData.ID;
    r.rect = g.LastItemData.Rect;
    r.visible = ImGui::IsItemVisible();
    r.enabled = area_enabled();
    r.hovered = ImGui::IsItemHovered();
    r.held = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
    r.focused = ImGui::IsItemActive();
    r.changed = changed;
    out.lost_focus = ImGui::IsItemDeactivated();
    out.submitted = !edit.multiline && out.lost_focus &&
                    (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false));

    paint_field_frame(*painter, slot, r.rect, r.id, r.hovered, r.focused);
    return out;
}

void secret_field(std::string_view id, std::string_view hint, std::string& secret, bool& revealed,
                  std::string_view tooltip) {
    const UiPalette p = ui_palette();
    const bool was_revealed = revealed;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float field_width = 270.0f - spacing;
    const float row_x = ImGui::GetCursorPosX();
    // A hint longer than the field would be cut off inside it: it goes
    // under the row instead, wrapped to the row's width.
    const std::string whole_hint(hint);
    const bool hint_fits = ImGui::CalcTextSize(whole_hint.c_str()).x <= field_width - 2.0f * FIELD_PADDING_X;
    text_input(TextEdit{
        .id = id,
        .text = &secret,
        .hint = hint_fits ? hint : std::string_view(),
        .password = !was_revealed,
        .desired_width = field_width,
    });
    ImGui::SameLine();

    const ImGuiID eye_id = ImHashStr("eye", 0, ImGui::GetID(id.data(), id.data() + id.size()));
    const GlyphButton eye = glyph_button(eye_id, tooltip, p);
    if (eye.response.visible) {
        ImDrawList& painter = *ImGui::GetWindowDrawList();
        const ImVec2 c = eye.response.rect.GetCenter();
        const ImU32 ink = im_color(eye.ink);
        const float w = 1.4f;
        const float half = 7.5f;
        const float lid = 9.0f;
        painter.AddBezierQuadratic(ImVec2(c.x - half, c.y), ImVec2(c.x, c.y - lid), ImVec2(c.x + half, c.y), ink, w);
        painter.AddBezierQuadratic(ImVec2(c.x - half, c.y), ImVec2(c.x, c.y + lid), ImVec2(c.x + half, c.y), ink, w);
        painter.AddCircle(c, 2.4f, ink, 0, w);
        if (was_revealed) {
            const float s = 6.5f;
            painter.AddLine(ImVec2(c.x - s, c.y + s), ImVec2(c.x + s, c.y - s), ink, w);
        }
    }
    if (eye.response.clicked) revealed = !revealed;
    if (!hint_fits) {
        // Its room stays while text is typed, so the form does not jump.
        ImGui::SetCursorPosX(row_x);
        if (secret.empty())
            wrapped_label(hint, small_font(), p.text_muted, SECRET_ROW_WIDTH);
        else
            ImGui::Dummy(text_size(small_font(), hint, SECRET_ROW_WIDTH));
    }
}

}  // namespace skelvane::ui
