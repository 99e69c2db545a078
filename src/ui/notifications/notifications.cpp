/*
 * Keeps a window's list of toasts and draws it. `notify` appends; `show_toasts` drops what has
 * ended, measures the toasts to be shown, draws them, takes out a clicked one and works out how
 * long the caller may wait for the next frame. The caller owns the list, and one `now` serves the
 * whole pass, so expiry, opacity and waiting time agree. `expire_toasts`, `toast_opacity` and
 * `until_next_change` share one lifetime rule, and `toast_width` has to follow the layout that
 * `draw_toast` produces.
 */
#include "ui/notifications/notifications.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/log.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/frame.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {
namespace {

int lifetime_seconds(bool error) { return error ? ERROR_TOAST_SECONDS : TOAST_SECONDS; }

constexpr float TOAST_TEXT_WIDTH = 340.0f;
constexpr float EDGE_GAP = 16.0f;
constexpr float ABOVE_FILES_BAR = 52.0f;
// The fade-out before a toast's end.
constexpr auto FADE_OUT = std::chrono::milliseconds(400);

// How long until the first toast starts to fade out or ends, which is when
// the toasts next change on their own (a fading toast asks for each frame).
ToastClock::duration until_next_change(const ToastList& toasts, ToastClock::time_point now) {
    // Stays at the maximum when the list is empty, for instance once the last toast was clicked
    // away.
    auto soonest = ToastClock::duration::max();
    for (const Toast& toast : toasts) {
        const ToastClock::time_point end = toast.created + std::chrono::seconds(lifetime_seconds(toast.error));
        // Before the fade the next change is its start, during the fade it is the end. An error
        // toast 3 s old starts to fade at 9.6 s and gives 6.6 s; at 9.7 s it gives the remaining
        // 0.3 s.
        const ToastClock::time_point change = now < end - FADE_OUT ? end - FADE_OUT : end;
        soonest = std::min(soonest, std::max(ToastClock::duration::zero(), change - now));
    }
    return soonest;
}

FrameStyle toast_frame(const UiPalette& p) {
    return FrameStyle{
        .fill = p.surface,
        .corner_radius = 12.0f,
        .inner_margin = Margin{16.0f, 14.0f, 10.0f, 10.0f},
        .outer_margin = Margin{},
        .border_width = 1.0f,
        .border = p.surface_hover,
        .shadow = Shadow{0.0f, 3.0f, 12.0f, 0.0f, black(p.dark ? 70 : 22)},
    };
}

const char* toast_icon(const Toast& toast) { return toast.error ? "⚠" : "✔"; }
FontSelection icon_font() { return font_of(FontFamily::Proportional, 15.0f); }

// The row of icon and message is at most 340 points wide; the message wraps
// in what the icon leaves of it.
float message_room(const Toast& toast) {
    // Kept at 1 or more because ImGui takes a wrap width of zero or less as no wrapping at all.
    return std::max(1.0f, TOAST_TEXT_WIDTH - text_size(icon_font(), toast_icon(toast)).x - ImGui::GetStyle().ItemSpacing.x);
}

// The width of a toast's frame, its margins included.
float toast_width(const Toast& toast, const UiPalette& p) {
    const Margin margin = toast_frame(p).inner_margin;
    const float message = ImGui::CalcTextSize(toast.message.data(), toast.message.data() + toast.message.size(), false,
                                              message_room(toast))
                              .x;
    // The same parts in the same order as `draw_toast` lays them out; a change to one needs the
    // other, or the toasts no longer line up at the right.
    return margin.left + text_size(icon_font(), toast_icon(toast)).x + ImGui::GetStyle().ItemSpacing.x +
           std::min(message, message_room(toast)) + margin.right;
}

// One toast's frame with its icon and message; true when clicked.
bool draw_toast(const Toast& toast, const UiPalette& p, float opacity, std::size_t index) {
    ImGui::PushID(static_cast<int>(index));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, opacity);
    const Response frame = framed(toast_frame(p), [&] {
        label(toast_icon(toast), icon_font(), toast.error ? p.danger : p.success);
        ImGui::SameLine();
        // ImGui expects the wrap position in window coordinates, not as a width, so the room is
        // added to where the cursor stands after the icon.
        const float wrap = ImGui::GetCursorPosX() + message_room(toast);
        ImGui::PushTextWrapPos(wrap);
        ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(p.text));
        ImGui::TextUnformatted(toast.message.data(), toast.message.data() + toast.message.size());
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
    });
    ImGui::PopStyleVar();
    // Sensed after the contents because the frame's rectangle is known only then. The id is taken
    // before PopID, which keeps it distinct for each index.
    const Response click = sense_rect(ImGui::GetID("toast"), frame.rect, Sense::Click);
    ImGui::PopID();
    return click.clicked;
}

}  // namespace

void notify(ToastList& toasts, AppNotice notice, ToastClock::time_point now) {
    if (notice.error) {
        const auto logger = log::app();
        if (logger->should_log(spdlog::level::warn)) logger->warn("{}", notice.message);
    }
    // The message is moved away here, so the logging above has to come first.
    toasts.push_back(Toast{.message = std::move(notice.message), .error = notice.error, .created = now});
}

void expire_toasts(ToastList& toasts, ToastClock::time_point now) {
    std::erase_if(toasts, [now](const Toast& toast) {
        // The cast cuts off fractions: an information toast 4.9 s old counts as 4 and stays, at
        // 5.0 s it goes.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - toast.created);
        return age.count() >= lifetime_seconds(toast.error);
    });
}

float toast_opacity(double age_seconds, bool error) {
    const double life = lifetime_seconds(error);
    // `in` is the part of the fade-in still to come. At 0.11 s it is 0.5, so the opacity is 1 -
    // 0.125 = 0.875; an information toast at 4.8 s has 0.2 s of its 0.4 s fade-out left and gets
    // 0.5.
    const double in = 1.0 - std::min(1.0, age_seconds / 0.22);
    const double fade_in = 1.0 - in * in * in;
    const double fade_out =
        std::min(1.0, std::max(0.0, (life - age_seconds) / std::chrono::duration<double>(FADE_OUT).count()));
    return static_cast<float>(fade_in * fade_out);
}

ToastsDrawn show_toasts(ToastList& toasts, const ToastArea& area, ToastClock::time_point now) {
    expire_toasts(toasts, now);
    if (toasts.empty()) return {};

    const UiPalette p = ui_palette();
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    const float bottom_gap = area.above_files_bar ? ABOVE_FILES_BAR : EDGE_GAP;
    // The pivot (1, 1) pins the window's bottom-right corner, so the auto-sized stack grows
    // upwards and to the left.
    ImGui::SetNextWindowPos(ImVec2(viewport.Pos.x + viewport.Size.x - EDGE_GAP, viewport.Pos.y + viewport.Size.y - bottom_gap),
                            ImGuiCond_Always, ImVec2(1.0f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.0f);
    const std::string name = "##window" + std::to_string(area.window_number) + "toasts";
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar(2);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());

    std::optional<std::size_t> dismissed;
    // With seven toasts the first is index 2. The older ones stay in the list and go on ageing,
    // and can show up again when newer ones are dismissed.
    const std::size_t first = toasts.size() > TOASTS_SHOWN ? toasts.size() - TOASTS_SHOWN : 0;
    // The stack keeps one right edge: each toast stands at the right of the
    // widest one.
    float stack_width = 0.0f;
    // A pass of its own, since the widest toast must be known before the first one is placed.
    for (std::size_t i = first; i < toasts.size(); ++i) stack_width = std::max(stack_width, toast_width(toasts[i], p));
    for (std::size_t i = first; i < toasts.size(); ++i) {
        const Toast& toast = toasts[i];
        ImGui::SetCursorPosX(stack_width - toast_width(toast, p));
        const double age = std::chrono::duration<double>(now - toast.created).count();
        const float opacity = toast_opacity(age, toast.error);
        if (opacity < 1.0f) request_repaint();
        // `draw_toast` stands first in the condition so that toasts after a clicked one are still
        // drawn. The index is only noted, as erasing inside the loop would shift the toasts still
        // to come.
        if (draw_toast(toast, p, opacity, i) && !dismissed) dismissed = i;
    }
    ImGui::End();

    if (dismissed) toasts.erase(toasts.begin() + static_cast<std::ptrdiff_t>(*dismissed));
    // Computed after the removal, so a dismissed toast no longer asks for a frame.
    return ToastsDrawn{.repaint_after = until_next_change(toasts, now)};
}

}  // namespace skelvane::ui
