#pragma once
// A vertical scroll area that is as high as its contents up to a limit, so a
// short dialog does not leave a gap and a long one scrolls. The height of the
// contents is measured each frame and used in the next.
#include <string_view>

#include <imgui.h>

namespace skelvane::ui {

class ScrollArea {
public:
    // `width` 0 fills the row.
    ScrollArea(std::string_view id, float max_height, float width = 0.0f);
    ~ScrollArea();
    ScrollArea(const ScrollArea&) = delete;
    ScrollArea& operator=(const ScrollArea&) = delete;

private:
    ImGuiID height_key_;
    float height_;
};

}  // namespace skelvane::ui
