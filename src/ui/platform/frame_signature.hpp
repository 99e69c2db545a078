#pragma once
// What a frame showed, summed up so that the next frame can tell whether
// anything changed: a hash of the draw data and of the toolkit's focus,
// hover and pop-up state, and whether the toolkit still has something in
// hand that only a later frame shows (a window hidden in its first frame
// while it measures itself, a focus or navigation request).
#include <cstdint>

#include <imgui.h>

namespace skelvane::ui {

struct FrameSignature {
    std::uint64_t hash = 0;
    bool pending = false;
};

// Of the frame just rendered in `context` (after ImGui::Render).
FrameSignature frame_signature(const ImGuiContext& context, const ImDrawData& draw_data);

}  // namespace skelvane::ui
