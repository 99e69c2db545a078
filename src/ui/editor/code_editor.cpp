/*
 * Draws a scrolling text editor inside an ImGui child window and handles its mouse and keyboard
 * input, one code_editor call per frame. The buffer owns the text; the cache keeps what is derived
 * from it, such as line geometry, colouring and the widest line seen. sync_caches brings the cache
 * up to date before the layout and again after input, so that measuring and drawing match the
 * text. The EditorView built in each call carries fonts, origin and visible lines to the input and
 * drawing helpers, which draw just the lines in view.
 */
#include "ui/editor/code_editor.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text.hpp"
#include "ui/editor/code_editor_view.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/style/visuals.hpp"

namespace skelvane::ui {
namespace {

// Points between the gutter and the text, and above the first line.
constexpr float TEXT_PAD = 6.0f;
// Multiplied by the font size and rounded to whole points: size 14 gives 18.9, so lines are 19
// high.
constexpr float LINE_SPACING = 1.35f;
constexpr float CARET_WIDTH = 1.5f;

// A character as drawn: controls as their Control Pictures (U+2400..),
// so that nothing in a line can hide itself.
ImWchar glyph_of(char32_t c) {
    // Escape, 0x1B, is drawn as U+241B. DEL lies outside the first 32 codes and has its own
    // picture, U+2421.
    if (c < 0x20) return static_cast<ImWchar>(0x2400 + c);
    if (c == 0x7F) return 0x2421;
    return static_cast<ImWchar>(c);
}

ImU32 colour_of(style::Rgb rgb) { return im_color(rgb_hex(rgb)); }

// One glyph with its pen at `pen`. Unlike ImFont::RenderChar the pen is not
// rounded per glyph, so glyphs keep the font's own spacing at any size, as
// the toolkit's text does.
void put_glyph(ImDrawList& painter, const ImFont& font, float size, ImVec2 pen, ImU32 colour, ImWchar c) {
    // Blank glyphs are skipped, as they would add an empty quad; the caller moves the pen itself.
    const ImFontGlyph* glyph = font.FindGlyph(c);
    if (!glyph || !glyph->Visible) return;
    // Glyph corners are stored at the font's base size: a font of size 20 drawn at 15 is scaled by
    // 0.75.
    const float scale = size / font.FontSize;
    // One quad is two triangles, so 6 indices and 4 vertices, exactly what PrimRectUV fills. It
    // uses the draw list's current texture, so the font must belong to the atlas bound there.
    painter.PrimReserve(6, 4);
    painter.PrimRectUV(ImVec2(pen.x + glyph->X0 * scale, pen.y + glyph->Y0 * scale),
                       ImVec2(pen.x + glyph->X1 * scale, pen.y + glyph->Y1 * scale), ImVec2(glyph->U0, glyph->V0),
                       ImVec2(glyph->U1, glyph->V1), colour);
}

// 0 and 9 give 1, 10 gives 2. The gutter is two spaces wider than this count: 120 lines make it 5
// spaces wide.
std::size_t digits(std::size_t n) {
    std::size_t count = 1;
    while (n >= 10) n /= 10, ++count;
    return count;
}

// Drains the buffer's line changes into the caches, and starts or drops
// the colouring as the text's size and key ask.
void sync_caches(CodeEditor& editor, const FontSelection& mono) {
    CodeEditor::Cache& cache = *editor.cache;
    // The changes are handed out once, so both caches must take them in this same loop; one left
    // out would keep stale lines.
    for (const auto& change : editor.buffer.take_line_changes()) {
        cache.geometry.apply(change);
        if (cache.colouring) cache.colouring->apply(change);
    }
    // Positions and widths were measured with the old font or size; kept, they would put the caret
    // and clicks in the wrong place.
    if (cache.geometry_font != mono.font || cache.geometry_size != mono.size) {
        cache.geometry.reset();
        cache.geometry_font = mono.font;
        cache.geometry_size = mono.size;
        cache.widest = 0.0;
    }
    // A text of exactly the limit is still coloured. One that grows past it loses its colouring,
    // and one that shrinks back gets a fresh one.
    const bool colour = !editor.language.empty() && editor.buffer.size() <= syntax::HIGHLIGHT_MAX_BYTES;
    if (!colour) {
        cache.colouring.reset();
    } else if (!cache.colouring || cache.colouring_language != editor.language) {
        // The new colouring has seen none of the earlier changes, so it starts from the present
        // number of lines.
        cache.colouring = std::make_unique<syntax::LineColouring>(editor.language);
        cache.colouring->reset(editor.buffer.line_count());
        cache.colouring_language = editor.language;
    }
    // The revision test spares an idle frame the search for the longest line.
    if (cache.longest_revision != editor.buffer.revision()) {
        const std::size_t longest = editor.buffer.longest_line();
        // Lines got shorter: the widths seen are learnt again.
        if (longest < cache.longest_line) cache.widest = 0.0;
        cache.longest_line = longest;
        cache.longest_revision = editor.buffer.revision();
    }
}

void handle_mouse(CodeEditor& editor, const EditorView& view, ImGuiID id, bool hovered) {
    ImGuiContext& g = *GImGui;
    const ImGuiIO& io = g.IO;
    CodeEditor::Cache& cache = *editor.cache;
    editor::TextBuffer& buffer = editor.buffer;
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);

    if (hovered && io.MouseClicked[0]) {
        const std::size_t at = view.offset_at(io.MousePos, editor);
        const int clicks = ImGui::GetMouseClickedCount(ImGuiMouseButton_Left);
        if (clicks == 2) {
            buffer.select_word(at);
        } else if (clicks >= 3) {
            buffer.select_line(buffer.line_of(at));
        } else {
            // Shift passes true just as a drag does below, so a shifted click works like one step
            // of a drag.
            buffer.move_caret_to(at, io.KeyShift);
        }
        // Only a single click starts a drag. After a double or triple click, the slightest
        // movement would replace the selected word or line.
        cache.dragging = clicks < 2;
        cache.preferred_x = -1.0;
        return;
    }
    // A drag needs the active id, so it does nothing once another item has taken it.
    if (!cache.dragging || g.ActiveId != id) return;
    if (!io.MouseDown[0]) {
        cache.dragging = false;
        return;
    }
    // Dragging past an edge scrolls that way.
    ImGuiWindow* window = g.CurrentWindow;
    // One line per frame for as long as the pointer stays outside. ImGui applies the new scroll
    // when the window next begins, so offset_at below still matches this frame's origin.
    if (io.MousePos.y < view.view.Min.y) ImGui::SetScrollY(window->Scroll.y - view.line_height);
    if (io.MousePos.y > view.view.Max.y) ImGui::SetScrollY(window->Scroll.y + view.line_height);
    // The left edge is that of the text, not of the window: dragging over the line numbers already
    // scrolls left.
    if (io.MousePos.x < view.text_view.Min.x) ImGui::SetScrollX(window->Scroll.x - view.metrics.space() * 2);
    if (io.MousePos.x > view.view.Max.x) ImGui::SetScrollX(window->Scroll.x + view.metrics.space() * 2);
    buffer.move_caret_to(view.offset_at(io.MousePos, editor), true);
}

// Scrolls so that the caret is in view, a few columns from the edges.
void scroll_to_caret(CodeEditor& editor, const EditorView& view) {
    ImGuiWindow* window = GImGui->CurrentWindow;
    const std::size_t caret = editor.buffer.selection().caret;
    const std::size_t line = editor.buffer.line_of(caret);
    // Measured from the top of the view, so a negative value means that the line starts above it.
    const float top = view.line_top(line) - view.view.Min.y;
    if (top < 0.0f) ImGui::SetScrollY(window->Scroll.y + top - TEXT_PAD);
    if (top + view.line_height > view.view.GetHeight())
        ImGui::SetScrollY(window->Scroll.y + top + view.line_height - view.view.GetHeight() + TEXT_PAD);

    const float margin = view.metrics.space() * 4;
    const float x = view.screen_x(view.x_of(caret, editor));
    if (x < view.text_view.Min.x + margin)
        ImGui::SetScrollX(std::max(0.0f, window->Scroll.x - (view.text_view.Min.x + margin - x)));
    // In a view narrower than two margins both tests can hold; this later call then wins.
    if (x > view.text_view.Max.x - margin) ImGui::SetScrollX(window->Scroll.x + x - (view.text_view.Max.x - margin));
}

void draw_gutter(ImDrawList& painter, const CodeEditor& editor, const EditorView& view, const UiPalette& p) {
    const ImRect gutter(view.view.Min, ImVec2(view.view.Min.x + view.gutter_width, view.view.Max.y));
    painter.AddRectFilled(gutter.Min, gutter.Max, im_color(p.surface));
    const std::size_t caret_line = editor.buffer.line_of(editor.buffer.selection().caret);
    const float text_top = (view.line_height - view.mono.size) * 0.5f;
    for (std::size_t line = view.first_line; line <= view.last_line; ++line) {
        const std::string number = std::to_string(line + 1);
        // The font is monospaced, so a digit is as wide as a space and the number can be
        // right-aligned without measuring it.
        const float width = static_cast<float>(number.size()) * view.metrics.space();
        const ImVec2 at(gutter.Max.x - TEXT_PAD - width, view.line_top(line) + text_top);
        const ImU32 ink = im_color(line == caret_line ? p.text : p.text_muted);
        painter.AddText(view.mono.font, view.mono.size, at, ink, number.data(), number.data() + number.size());
    }
}

void draw_selection(ImDrawList& painter, CodeEditor& editor, const EditorView& view) {
    const editor::TextBuffer& buffer = editor.buffer;
    const editor::Selection selection = buffer.selection();
    if (selection.empty()) return;
    const ImU32 fill = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
    for (std::size_t line = view.first_line; line <= view.last_line; ++line) {
        const std::size_t start = buffer.line_start(line);
        const std::size_t end = buffer.line_end(line);
        // The last line has no successor; one past the text's size makes the end of the text
        // belong to it.
        const std::size_t next = line + 1 < buffer.line_count() ? buffer.line_start(line + 1) : buffer.size() + 1;
        // In "ab\ncd" a selection from 1 to 3 paints "b" and the break on the first line, but
        // skips the second, which starts at 3.
        if (selection.begin() >= next || selection.end() <= start) continue;
        // A selection that began on an earlier line covers this one from its left edge.
        const double x0 = selection.begin() > start ? view.x_of(selection.begin(), editor) : 0.0;
        // A selected line break shows as a space's width past the line's end.
        const double x1 =
            selection.end() <= end ? view.x_of(selection.end(), editor) : view.x_of(end, editor) + view.metrics.space();
        const float top = view.line_top(line);
        painter.AddRectFilled(ImVec2(view.screen_x(x0), top), ImVec2(view.screen_x(x1), top + view.line_height), fill);
    }
}

void draw_text(ImDrawList& painter, CodeEditor& editor, const EditorView& view, const UiPalette& p) {
    CodeEditor::Cache& cache = *editor.cache;
    const syntax::ColourTheme theme = syntax::colour_theme_for(p.dark);
    const syntax::LineColouring* colouring = cache.colouring.get();
    const ImU32 plain = colouring ? colour_of(syntax::LineColouring::plain_look(theme).colour) : im_color(p.text);
    const float text_top = (view.line_height - view.mono.size) * 0.5f;
    // The edges of the view relative to the text's origin, the same measure that the geometry uses
    // for x.
    const double left = view.text_view.Min.x - view.origin_x;
    const double right = view.text_view.Max.x - view.origin_x;

    for (std::size_t line = view.first_line; line <= view.last_line; ++line) {
        const std::string_view text = editor.buffer.line(line);
        const float y = std::floor(view.line_top(line) + text_top);
        const auto spans = colouring ? colouring->spans(line) : std::span<const syntax::Span>{};
        // Starting at the first visible character keeps the cost of a very long line down to its
        // visible part.
        PlacedChar at = cache.geometry.first_visible(line, text, left, view.metrics);
        // Finds the first span that ends after the starting byte. With spans 0 to 3 and 5 to 8,
        // byte 3 picks the second, and bytes 3 and 4 stay plain until it begins.
        auto span = std::upper_bound(spans.begin(), spans.end(), at.byte,
                                     [](std::size_t byte, const syntax::Span& s) { return byte < s.end; });
        int look_format = -1;
        ImU32 ink = plain;
        const ImFont* font = view.mono.font;
        while (at.byte < text.size() && at.x < right) {
            const char32_t c = code_point_at(text, at.byte);
            while (span != spans.end() && span->end <= at.byte) ++span;
            const int format = span != spans.end() && span->begin <= at.byte ? span->format : -1;
            // The look is fetched when the format changes, not for each character; -1 stands for
            // text outside the spans.
            if (format != look_format) {
                look_format = format;
                if (format < 0) {
                    ink = plain;
                    font = view.mono.font;
                } else {
                    const syntax::TextLook look = colouring->look(static_cast<std::uint16_t>(format), theme);
                    ink = colour_of(look.colour);
                    font = look.bold ? view.bold.font : view.mono.font;
                }
            }
            // The advance comes from the regular font's metrics even for bold glyphs, so the drawn
            // text keeps the same columns as the caret and clicks.
            const float advance = view.metrics.advance(c, at.x);
            if (c != U' ' && c != U'\t')
                put_glyph(painter, *font, view.mono.size, ImVec2(view.screen_x(at.x), y), ink, glyph_of(c));
            at.x += advance;
            at.byte = next_char_offset(text, at.byte);
        }
        // The scroll range grows with what was seen: a line's width once its
        // end was drawn, else at least past the right edge.
        cache.widest = std::max(cache.widest, at.byte >= text.size() ? at.x : right + view.metrics.space());
    }
}

void draw_caret(ImDrawList& painter, CodeEditor& editor, const EditorView& view, const UiPalette& p) {
    const std::size_t caret = editor.buffer.selection().caret;
    const std::size_t line = editor.buffer.line_of(caret);
    // The caret may be scrolled out of view while the editor keeps the keyboard.
    if (line < view.first_line || line > view.last_line) return;
    const float x = std::round(view.screen_x(view.x_of(caret, editor)));
    const float top = view.line_top(line);
    painter.AddRectFilled(ImVec2(x, top), ImVec2(x + CARET_WIDTH, top + view.line_height), im_color(p.text));
}

}  // namespace

CodeEditor::CodeEditor() : cache(std::make_unique<Cache>()) {}
CodeEditor::CodeEditor(std::string text, std::string language)
    : buffer(std::move(text)), language(std::move(language)), cache(std::make_unique<Cache>()) {}
// Defaulted here, where Cache is a complete type, which destroying or moving its owning pointer
// requires.
CodeEditor::~CodeEditor() = default;
// Leaves the source without a cache; code_editor makes a new one if that editor is drawn again.
CodeEditor::CodeEditor(CodeEditor&&) noexcept = default;
CodeEditor& CodeEditor::operator=(CodeEditor&&) noexcept = default;

// One less than the lines that fit whole, but at least 1: a height of 300 with lines of 19 gives
// 15, so the page is 14.
int EditorView::page_lines() const { return std::max(1, static_cast<int>(view.GetHeight() / line_height) - 1); }

std::size_t EditorView::offset_at(ImVec2 point, CodeEditor& editor) const {
    const editor::TextBuffer& buffer = editor.buffer;
    const double row = std::floor((point.y - origin_y) / line_height);
    // Points above the text go to the first line and points below it to the last. The clamp comes
    // before the cast because a negative row has no unsigned value, and it relies on the buffer
    // having at least one line.
    const auto line = static_cast<std::size_t>(std::clamp(row, 0.0, static_cast<double>(buffer.line_count() - 1)));
    const std::size_t column = editor.cache->geometry.byte_at(line, buffer.line(line), point.x - origin_x, metrics);
    return buffer.line_start(line) + column;
}

// The opposite way to offset_at: the result counts from the text's origin, and screen_x turns it
// into a screen position.
double EditorView::x_of(std::size_t offset, CodeEditor& editor) const {
    const editor::TextBuffer& buffer = editor.buffer;
    const std::size_t line = buffer.line_of(offset);
    return editor.cache->geometry.x_of(line, buffer.line(line), offset - buffer.line_start(line), metrics);
}

Response code_editor(std::string_view id, CodeEditor& editor, const CodeEditorOptions& options) {
    if (!editor.cache) editor.cache = std::make_unique<CodeEditor::Cache>();
    CodeEditor::Cache& cache = *editor.cache;
    ImGuiContext& g = *GImGui;
    const UiPalette p = ui_palette();

    const FontSelection mono = font_of(FontFamily::Monospace, options.font_size);
    EditorView view{.mono = mono,
                    .bold = font_of(FontFamily::MonoBold, options.font_size),
                    .metrics = LineMetrics(mono.font, mono.size)};
    view.line_height = std::round(options.font_size * LINE_SPACING);
    // Edits the caller made since the last frame must reach the caches before they are used for
    // the layout.
    sync_caches(editor, view.mono);
    editor::TextBuffer& buffer = editor.buffer;
    // Taken after the caller's edits and before input, so `changed` reports what the user did in
    // this call and nothing else.
    const std::uint64_t revision = buffer.revision();

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, im_color(text_field_background(p)));
    // BeginChild needs a terminated string, which a string_view does not promise.
    const std::string child_id(id);
    ImGui::BeginChild(child_id.c_str(), options.size, false,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoNavInputs);
    ImGuiWindow* window = ImGui::GetCurrentWindow();

    // Layout: the gutter stays at the left edge; the text scrolls under it.
    view.gutter_width = static_cast<float>(digits(buffer.line_count()) + 2) * view.metrics.space();
    // The pixel grid is the toolkit's: the text starts on a whole pixel.
    view.origin_x = std::floor(double{window->Pos.x} + view.gutter_width + TEXT_PAD) - double{window->Scroll.x};
    view.origin_y = double{window->Pos.y} + TEXT_PAD - double{window->Scroll.y};
    view.view = window->InnerRect;
    view.text_view = ImRect(view.view.Min.x + view.gutter_width, view.view.Min.y, view.view.Max.x, view.view.Max.y);
    // One space per unit of the longest line is a first estimate; lines that proved wider when
    // drawn raise it.
    const double width = std::max(cache.widest, static_cast<double>(cache.longest_line) * view.metrics.space());
    // Draws nothing but gives the window its scroll range. The 4 extra spaces equal the margin
    // scroll_to_caret keeps, so the caret can have it at the end of the longest line.
    ImGui::Dummy(ImVec2(view.gutter_width + TEXT_PAD + static_cast<float>(width) + view.metrics.space() * 4,
                        static_cast<float>(buffer.line_count()) * view.line_height + 2 * TEXT_PAD));

    // Input: a click takes the keyboard, a click elsewhere gives it up.
    const ImGuiID text_id = window->GetID("##text");
    ImGui::ItemAdd(view.view, text_id);
    const bool hovered = ImGui::ItemHoverable(view.view, text_id);
    if (hovered && g.IO.MouseClicked[0] && g.ActiveId != text_id) {
        ImGui::SetActiveID(text_id, window);
        ImGui::SetFocusID(text_id, window);
        ImGui::FocusWindow(window);
    } else if (g.ActiveId == text_id && g.IO.MouseClicked[0] && !hovered) {
        // Forgetting had_keyboard keeps a later scrollbar release from taking the keyboard back. A
        // press on the editor's own scrollbar does not come here, as BeginChild has already made
        // the scrollbar active.
        ImGui::ClearActiveID();
        cache.had_keyboard = false;
    } else if (g.ActiveId == 0 && cache.had_keyboard &&
               (g.ActiveIdPreviousFrame == ImGui::GetWindowScrollbarID(window, ImGuiAxis_Y) ||
                g.ActiveIdPreviousFrame == ImGui::GetWindowScrollbarID(window, ImGuiAxis_X))) {
        // Dragging a scrollbar takes the active id away; once it is released, typing continues
        // without another click in the text.
        ImGui::SetActiveID(text_id, window);
        ImGui::SetFocusID(text_id, window);
    }
    const bool active = g.ActiveId == text_id;
    if (active) {
        // ImGui drops an active id that nothing keeps alive during the frame.
        ImGui::KeepAliveID(text_id);
        // Arrows, Home, End, Page keys and Tab are ours, not navigation's.
        g.ActiveIdUsingNavDirMask = ~ImU32{0};
        // Claims Escape as well; navigation would otherwise use it to clear the active id.
        g.ActiveIdUsingNavInputMask |= 1 << ImGuiNavInput_Cancel;
        for (ImGuiKey key : {ImGuiKey_Home, ImGuiKey_End, ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Tab})
            g.ActiveIdUsingKeyInputMask |= ImU64{1} << key;
        // With the button up, other items can be hovered and clicked although the editor is
        // active; during a drag they cannot.
        g.ActiveIdAllowOverlap = !g.IO.MouseDown[0];
        g.WantTextInputNextFrame = 1;
        cache.had_keyboard = true;
    }

    handle_mouse(editor, view, text_id, hovered);
    // Keys are read only while active, and after the mouse, so they act on the caret that a click
    // has just placed.
    if (active && handle_keys(editor, view)) cache.scroll_to_caret = true;
    // What changed this frame reaches the caches before anything is drawn.
    sync_caches(editor, view.mono);
    // Waits for the second sync, since the caret's x is measured on the changed text. The new
    // scroll shows in the next frame.
    if (cache.scroll_to_caret) {
        scroll_to_caret(editor, view);
        cache.scroll_to_caret = false;
    }

    const float first_row = std::floor((window->Scroll.y - TEXT_PAD) / view.line_height);
    // The extra row covers lines cut at both edges: a view of 300 with lines of 19 needs 16 rows,
    // plus 1. At scroll 100 the first line is index 4, so the last is 21.
    const auto rows_in_view = static_cast<std::size_t>(std::ceil(view.view.GetHeight() / view.line_height)) + 1;
    // While the scroll is smaller than the padding the row is negative, so it is raised to 0
    // before the cast.
    view.first_line = std::min(static_cast<std::size_t>(std::max(0.0f, first_row)), buffer.line_count() - 1);
    view.last_line = std::min(buffer.line_count() - 1, view.first_line + rows_in_view);

    // Must run before draw_text, which reads the spans; lines below the view are not asked for.
    if (cache.colouring)
        cache.colouring->colour_through(view.last_line, [&](std::size_t line) { return buffer.line(line); });

    ImDrawList& painter = *window->DrawList;
    draw_gutter(painter, editor, view, p);
    // Keeps text scrolled to the left from being painted over the gutter, which is drawn before
    // this clip. The selection then goes under the glyphs and the caret on top.
    painter.PushClipRect(view.text_view.Min, view.text_view.Max, true);
    draw_selection(painter, editor, view);
    draw_text(painter, editor, view, p);
    if (active) draw_caret(painter, editor, view, p);
    painter.PopClipRect();

    Response response;
    response.id = text_id;
    response.rect = window->Rect();
    response.visible = true;
    response.hovered = hovered;
    response.focused = active;
    response.changed = buffer.revision() != revision;
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    return response;
}

}  // namespace skelvane::ui
