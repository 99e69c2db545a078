#pragma once
// Every themed widget once, in the current window: a visual check of the
// theme and the workload of the widget benchmark.
#include <cstdint>
#include <optional>
#include <string>

#include "ui/widgets/message_dialog.hpp"

namespace skelvane::ui {

struct WidgetGalleryState {
    std::string host = "example.org";
    std::string password = "secret";
    bool revealed = false;
    float font_size = 14.0f;
    float tile_scale = 1.0f;
    std::uint8_t view = 0;
    bool show_hidden = false;
    std::uint8_t sort_key = 0;
    bool show_dialog = true;
    std::optional<MessageAnswer> answer;
};

void widget_gallery(WidgetGalleryState& state);

}  // namespace skelvane::ui
