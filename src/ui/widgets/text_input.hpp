#pragma once
// Themed text fields: a rounded background with a border that follows hover
// and focus, drawn behind the toolkit's own text editing.
#include <string>
#include <string_view>

#include <imgui.h>

#include "ui/widgets/response.hpp"

namespace skelvane::ui {

struct TextEdit {
    // The toolkit id of the field, usually "##name".
    std::string_view id{};
    std::string* text = nullptr;
    std::string_view hint{};
    bool password = false;
    bool multiline = false;
    // Points; 0 takes the toolkit's item width, a negative value fills the row.
    float desired_width = 0.0f;
    // Visible lines of a multi-line field.
    int desired_rows = 4;
    ImGuiInputTextFlags flags = 0;
};

struct TextEditOutput {
    // changed: the text was edited in this frame; focused: the field has
    // keyboard focus.
    Response response;
    // Enter pressed in a single-line field, which then loses focus.
    bool submitted = false;
    bool lost_focus = false;
};

TextEditOutput text_input(const TextEdit& edit);

// A password row: the field and, after it, an eye that shows or hides the
// secret. Field, spacing and eye together are 300 points wide. A hint too
// long for the field shows under the row, while the field is empty.
void secret_field(std::string_view id, std::string_view hint, std::string& secret, bool& revealed,
                  std::string_view tooltip);

}  // namespace skelvane::ui
