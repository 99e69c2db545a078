#pragma once
// Inside the code editor: what it keeps between frames and one frame's
// layout, shared by its drawing and its input handling.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "syntax/line_colouring.hpp"
#include "ui/editor/code_editor.hpp"
#include "ui/editor/line_geometry.hpp"
#include "ui/fonts/font_selection.hpp"

namespace skelvane::ui {

struct CodeEditor::Cache {
    // Present while the text is coloured, for `colouring_language`.
    std::unique_ptr<syntax::LineColouring> colouring;
    std::string colouring_language;

    LineGeometry geometry;
    const ImFont* geometry_font = nullptr;
    float geometry_size = 0.0f;

    // The widest line met so far, for the horizontal scroll range.
    double widest = 0.0;
    std::uint64_t longest_revision = ~std::uint64_t{0};
    std::size_t longest_line = 0;

    // Up and Down keep the column they started from.
    double preferred_x = -1.0;
    bool scroll_to_caret = false;
    bool dragging = false;
    // Had the keyboard before a scrollbar took it; takes it back after.
    bool had_keyboard = false;
};

struct EditorView {
    FontSelection mono;
    FontSelection bold;
    LineMetrics metrics;
    float line_height = 0.0f;
    float gutter_width = 0.0f;
    // Screen position of the first line's first character, in doubles (see
    // line_geometry.hpp), made exact with the scroll offset taken out.
    double origin_x = 0.0;
    double origin_y = 0.0;
    // The visible area without scrollbars, and without the gutter.
    ImRect view{};
    ImRect text_view{};
    std::size_t first_line = 0;
    std::size_t last_line = 0;

    int page_lines() const;
    // The character boundary nearest to a point on screen.
    std::size_t offset_at(ImVec2 point, CodeEditor& editor) const;
    // The x of an offset, from the text origin.
    double x_of(std::size_t offset, CodeEditor& editor) const;
    float screen_x(double x) const { return static_cast<float>(origin_x + x); }
    float line_top(std::size_t line) const {
        return static_cast<float>(origin_y + static_cast<double>(line) * line_height);
    }
};

// Keys and typed characters while the editor has the keyboard. Returns
// whether the caret or the text changed.
bool handle_keys(CodeEditor& editor, const EditorView& view);

}  // namespace skelvane::ui
