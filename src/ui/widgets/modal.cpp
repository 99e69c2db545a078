#include "ui/widgets/modal.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/paint.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {
namespace {

constexpr ImGuiWindowFlags BACKDROP_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                            ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
constexpr ImGuiWindowFlags DIALOG_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                          ImGuiWindowFlags_AlwaysAutoResize;

std::string backdrop_name(const std::string& id) { return "##backdrop-" + id; }

}  // namespace

ModalFrame modal_backdrop(ImGuiContext& ctx, std::string_view id) {
    const UiPalette p = ui_palette(ctx);
    const float progress = appear_progress(ctx, ImHashStr(id.data(), id.size()), MODAL_APPEAR_SECONDS);
    const auto backdrop_alpha = static_cast<std::uint8_t>(std::trunc(std::clamp(140.0f * progress, 0.0f, 255.0f)));
    return ModalFrame{
        .id = std::string(id),
        .backdrop = black(backdrop_alpha),
        .frame =
            FrameStyle{
                .fill = fade(p.surface, progress),
                .corner_radius = 16.0f,
                .inner_margin = Margin::same(24.0f),
                .outer_margin = Margin::same(0.0f),
                .border_width = 1.0f,
                .border = fade(p.surface_hover, progress),
                .shadow = Shadow{0.0f, 18.0f, 50.0f, 0.0f, fade(black(130), progress)},
            },
    };
}

ModalFrame snippets_manager_backdrop(ImGuiContext& ctx, std::string_view text) { return modal_backdrop(ctx, text); }

ModalResponse begin_modal(const ModalFrame& modal, float width) {
    ImGuiContext& g = *GImGui;
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    ModalResponse response;

    // The backdrop: a window over the whole viewport, just behind the dialog.
    ImGui::SetNextWindowPos(viewport.Pos);
    ImGui::SetNextWindowSize(viewport.Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(backdrop_name(modal.id).c_str(), nullptr, BACKDROP_FLAGS);
    ImGui::PopStyleVar(2);
    ImGuiWindow* backdrop = ImGui::GetCurrentWindow();
    if (modal.backdrop.a != 0) {
        // The window's own clip rectangle stops half its padding short of the
        // left and right edges; the dimming covers the whole viewport.
        const ImVec2 max(viewport.Pos.x + viewport.Size.x, viewport.Pos.y + viewport.Size.y);
        backdrop->DrawList->PushClipRect(viewport.Pos, max, false);
        backdrop->DrawList->AddRectFilled(viewport.Pos, max, im_color(modal.backdrop));
        backdrop->DrawList->PopClipRect();
    }
    response.backdrop_clicked = ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const bool appearing = backdrop->Appearing;
    ImGui::End();
    if (appearing) ImGui::BringWindowToDisplayFront(backdrop);

    const FrameStyle& frame = modal.frame;
    ImGui::SetNextWindowPos(ImVec2(viewport.Pos.x + viewport.Size.x * 0.5f, viewport.Pos.y + viewport.Size.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (width > 0.0f) ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
    if (appearing || response.backdrop_clicked) ImGui::SetNextWindowFocus();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(frame.inner_margin.left, frame.inner_margin.top));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(modal.id.c_str(), nullptr, DIALOG_FLAGS);
    ImGui::PopStyleVar(2);
    ImGuiWindow* dialog = ImGui::GetCurrentWindow();
    if (appearing) ImGui::BringWindowToDisplayFront(dialog);

    // The frame is painted first in the dialog's own list, so it lies behind
    // the contents and in front of the backdrop.
    const ImRect rect = dialog->Rect();
    ImDrawList& painter = *dialog->DrawList;
    painter.PushClipRect(viewport.Pos, ImVec2(viewport.Pos.x + viewport.Size.x, viewport.Pos.y + viewport.Size.y));
    Shadow shadow = frame.shadow;
    shadow.offset_x = shadow.offset_x;
    shadow.offset_y = shadow.offset_y;
    shadow.blur = shadow.blur;
    paint_shadow(painter, rect, frame.corner_radius, shadow);
    paint_frame_rect(painter, rect, frame.corner_radius, frame.fill, frame.border_width, frame.border);
    painter.PopClipRect();

    response.escape_pressed = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) &&
                              (g.NavWindow == nullptr || g.NavWindow->RootWindow == dialog || g.NavWindow == backdrop);
    return response;
}

void end_modal() { ImGui::End(); }

void dialog_title(std::string_view title) {
    label(title, title_font(20.0f), ui_palette().text);
    add_space(8.0f);
}

}  // namespace skelvane::ui
