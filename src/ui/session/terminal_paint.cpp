// Painting the terminal grid: merged backgrounds, text runs, underlines,
// the cursor and the scroll indicator.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "terminal/utf8.hpp"
#include "ui/session/cell_color.hpp"
#include "ui/session/terminal_view_parts.hpp"
#include "ui/platform/texture_store.hpp"
#include "ui/style/im_color.hpp"
#include "ui/terminal_glyphs/box_drawing.hpp"
#include "ui/terminal_glyphs/glyph_cache.hpp"

namespace skelvane::ui::term_view {

namespace {

// Share the faint foreground moves towards the background.
constexpr float kFaint = 0.4f;

// One cell's character (and its marks), asked of the glyph cache while the
// cells are scanned and drawn after the cursor.
struct CellGlyph {
    ImVec2 at;  // the cell's top left, points
    GlyphId glyph;
    Rgba color;
};

// A box drawing or block character, drawn as geometry.
struct CellShape {
    ImVec2 at;
    char32_t ch;
    Rgba color;
};

// Marks that change how a character looks without a glyph of their own.
bool is_invisible_mark(char32_t c) {
    // Zero-width spaces, joiners and direction marks, invisible operators, variation selectors and
    // the byte order mark. None has a picture, so no glyph is asked of the cache for them.
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF;
}

// A horizontal line running right from `from`, one point high. Underlines and strike-throughs both
// become strokes, drawn last so that they lie over the text.
struct Stroke {
    ImVec2 from;
    float width;
    Rgba color;
};

// Backgrounds go to the draw list while the cells are scanned. Glyphs, shapes and strokes are only
// queued, so that paint() can put the cursor between the backgrounds and the text. The queues are
// never emptied and the draw list and geometry are held by reference, so a Painter serves one
// frame and must not outlive either.
class Painter {
public:
    Painter(ImDrawList& painter, const Geometry& geometry) : painter_(painter), geometry_(geometry) {}

    ImVec2 cell_origin(int line, int column) const {
        return ImVec2(geometry_.grid_origin.x + geometry_.cell.x * static_cast<float>(column),
                      geometry_.grid_origin.y + geometry_.cell.y * static_cast<float>(line));
    }

    // Consecutive cells of one colour become one rectangle.
    void background(int line, int column, int width, std::optional<Rgba> color) {
        // A run continues only on the same line, in the same colour and without a gap. A narrow
        // cell at column 3 and a wide one at column 4 leave the end at 6, so a cell at column 6
        // joins them and one at column 7 starts a new rectangle.
        if (bg_ && (!color || bg_line_ != line || bg_end_ != column || !(bg_color_ == *color))) flush_background();
        if (!color) return;
        if (!bg_) {
            bg_ = true;
            bg_line_ = line;
            bg_start_ = column;
            bg_color_ = *color;
        }
        bg_end_ = column + width;
    }
    void flush_background() {
        if (!bg_) return;
        painter_.AddRectFilled(cell_origin(bg_line_, bg_start_), cell_origin(bg_line_ + 1, bg_end_),
                               im_color(bg_color_));
        bg_ = false;
    }

    // Queues the character and its marks at the same origin, so that the marks overlay the
    // character. Nothing is drawn here.
    void glyph(int line, int column, int width, const terminal::Cell& cell, std::u32string_view marks, Rgba color) {
        const ImVec2 at = cell_origin(line, column);
        // With marks, even a box character goes through the glyph cache, because a CellShape
        // carries only the character itself.
        if (is_drawn_as_geometry(cell.ch) && marks.empty()) {
            shapes_.push_back({at, cell.ch, color});
            return;
        }
        GlyphCache& cache = terminal_glyph_cache();
        // The cache works in pixels, the geometry in points.
        const float pixels = geometry_.font_size * geometry_.pixels_per_point;
        const GlyphStyle style =
            glyph_style(cell.has(terminal::CellFlags::bold), cell.has(terminal::CellFlags::italic));
        // U+FE0F asks for the emoji picture of the character before it, so it is passed on with
        // the base character instead of getting a glyph.
        const bool emoji = marks.find(U'\uFE0F') != std::u32string_view::npos;
        if (GlyphId id = cache.glyph(cell.ch, style, width, pixels, emoji); id != kNoGlyph)
            glyphs_.push_back({at, id, color});
        for (std::size_t i = 0; i < marks.size(); ++i) {
            // A joiner's next character belongs to a sequence drawn as its
            // first picture.
            if (marks[i] == 0x200D) ++i;
            if (i >= marks.size() || marks[i] == 0x200D || is_invisible_mark(marks[i])) continue;
            if (GlyphId id = cache.glyph(marks[i], style, width, pixels); id != kNoGlyph)
                glyphs_.push_back({at, id, color});
        }
    }

    void stroke(ImVec2 from, float width, Rgba color) { strokes_.push_back({from, width, color}); }

    // Runs after the whole scan: sync() hands over the texture once every glyph of the frame has
    // been asked for, and only then are the placements read. Without a texture store the bitmaps
    // are left out, but the box shapes are still drawn.
    void draw_glyphs() {
        TextureStore* store = texture_store();
        if (store && !glyphs_.empty()) {
            GlyphCache& cache = terminal_glyph_cache();
            const float ppp = geometry_.pixels_per_point;
            painter_.PushTextureID(cache.sync(*store));
            for (const CellGlyph& g : glyphs_) {
                const PlacedGlyph placed = cache.placed(g.glyph);
                // A glyph with an empty bitmap has nothing to draw.
                if (placed.width <= 0) continue;
                // Whole pixels: the bitmap is drawn one texel a pixel.
                const ImVec2 min((std::round(g.at.x * ppp) + placed.left) / ppp,
                                 (std::round(g.at.y * ppp) + placed.top) / ppp);
                // At 2 pixels per point, a cell at x 10.3 rounds to pixel 21. A left bearing of 1
                // makes it 22, or 11 points, and a 14 pixel wide bitmap then ends at 18 points.
                const ImVec2 max(min.x + placed.width / ppp, min.y + placed.height / ppp);
                // One quad is two triangles: six indices over four vertices. PrimRectUV writes
                // into reserved space and reserves none itself.
                painter_.PrimReserve(6, 4);
                // A colour bitmap brings its own colours, so white leaves them unchanged. Other
                // bitmaps take the cell's ink.
                painter_.PrimRectUV(min, max, placed.uv0, placed.uv1,
                                    placed.colour ? IM_COL32_WHITE : im_color(g.color));
            }
            painter_.PopTextureID();
        }
        for (const CellShape& shape : shapes_)
            draw_geometry_glyph(painter_, shape.ch, shape.at, geometry_.cell, im_color(shape.color),
                                geometry_.pixels_per_point);
    }
    void draw_strokes() {
        for (const Stroke& s : strokes_)
            painter_.AddRectFilled(s.from, ImVec2(s.from.x + s.width, s.from.y + 1.0f), im_color(s.color));
    }

private:
    ImDrawList& painter_;
    const Geometry& geometry_;
    bool bg_ = false;
    // bg_end_ is exclusive: the column where the next cell must start to join the run.
    int bg_line_ = 0, bg_start_ = 0, bg_end_ = 0;
    Rgba bg_color_;
    std::vector<CellGlyph> glyphs_;
    std::vector<CellShape> shapes_;
    std::vector<Stroke> strokes_;
};

}  // namespace

// Paints back to front: the view's fill, cell backgrounds, cursor, glyphs and shapes, strokes,
// then the scroll indicator. The caller sets the clip rectangle.
void paint(ImDrawList& painter, const Session& session, const Geometry& geometry, const style::Theme& theme,
           bool focused) {
    const terminal::Terminal& term = session.terminal;
    const terminal::ColorTable& table = term.colors();
    const Rgba term_bg = rgb_hex(theme.terminal_background);
    const Rgba selection_bg = rgb_hex(theme.selection);
    // Covers the padding too, and lets cells in the terminal's own background go without a
    // rectangle.
    painter.AddRectFilled(geometry.view.Min, geometry.view.Max, im_color(term_bg));

    const int offset = term.display_offset();
    const auto selection = term.selection();
    const bool reverse = term.modes().reverse_video;
    const terminal::CursorView cursor = term.cursor();
    const int cursor_row = cursor.position.line + offset;
    const bool cursor_shown = cursor.visible && cursor_row >= 0 && cursor_row < geometry.rows;
    // A cursor column past the right edge is shown on the last cell: column 80 of 80 becomes 79.
    const int cursor_column = std::min(cursor.position.column, geometry.columns - 1);
    // The only cursor form that covers its character, and so the only one that changes the ink
    // below.
    const bool filled_block = cursor_shown && focused && cursor.shape == terminal::CursorShape::Block;
    const Rgba cursor_color = table.cursor ? rgb(table.cursor->r, table.cursor->g, table.cursor->b) : rgb_hex(theme.cursor);

    terminal_glyph_cache().begin_frame();
    Painter p(painter, geometry);
    for (int row = 0; row < geometry.rows; ++row) {
        const terminal::LineView line = term.visible_line(row);
        const auto cells = line.cells();
        const int count = std::min(static_cast<int>(cells.size()), geometry.columns);
        for (int column = 0; column < count; ++column) {
            const terminal::Cell& cell = cells[static_cast<std::size_t>(column)];
            // The wide cell before it already covers this column with width 2.
            if (cell.has(terminal::CellFlags::wide_spacer)) continue;
            const int width = cell.has(terminal::CellFlags::wide) ? 2 : 1;
            const bool bold = cell.has(terminal::CellFlags::bold);
            Rgba fg = cell_color(cell.fg, CellRole::Foreground, table, theme, bold);
            Rgba bg = cell_color(cell.bg, CellRole::Background, table, theme, false);
            // The two flags cancel out: an inverse cell on a reversed screen shows its normal
            // colours.
            if (cell.has(terminal::CellFlags::inverse) != reverse) std::swap(fg, bg);
            // After the swap, so that the text fades towards the background it really has, and
            // before the selection colour replaces that background.
            if (cell.has(terminal::CellFlags::faint)) fg = mix(fg, bg, kFaint);
            if (selection && selection->contains({row - offset, column})) bg = selection_bg;
            // Last of the colour steps, so that hidden text stays hidden inside a selection as
            // well.
            if (cell.has(terminal::CellFlags::hidden)) fg = bg;

            p.background(row, column, width, bg == term_bg ? std::nullopt : std::optional<Rgba>(bg));

            const bool under_cursor = filled_block && row == cursor_row && column == cursor_column;
            // The character under a filled block takes the terminal background to stand out from
            // the cursor colour. Its underline and strike keep fg.
            const Rgba ink = under_cursor ? term_bg : fg;
            if (cell.ch != 0 && cell.ch != U' ' && !(fg == bg))
                p.glyph(row, column, width, cell, line.marks_at(static_cast<std::size_t>(column)), ink);

            const float cell_width = geometry.cell.x * static_cast<float>(width);
            const ImVec2 origin = p.cell_origin(row, column);
            // Every underline style is drawn as the same single line. In a 16 point high cell it
            // covers 13.5 to 14.5.
            if (cell.underline() != terminal::Underline::None)
                p.stroke(ImVec2(origin.x, origin.y + geometry.cell.y - 1.5f - 1.0f), cell_width, fg);
            if (cell.has(terminal::CellFlags::strike))
                p.stroke(ImVec2(origin.x, origin.y + geometry.cell.y * 0.5f), cell_width, fg);
        }
        p.background(row, 0, 0, std::nullopt);
    }
    p.flush_background();

    if (cursor_shown) {
        const ImVec2 min = p.cell_origin(cursor_row, cursor_column);
        const ImVec2 max(min.x + geometry.cell.x, min.y + geometry.cell.y);
        switch (cursor.shape) {
            case terminal::CursorShape::Underline:
                painter.AddRectFilled(ImVec2(min.x, max.y - 2.0f), max, im_color(cursor_color));
                break;
            case terminal::CursorShape::Beam:
                painter.AddRectFilled(min, ImVec2(min.x + 2.0f, max.y), im_color(cursor_color));
                break;
            case terminal::CursorShape::Block:
                // Without focus the block is only an outline, and the character keeps its own
                // colour because filled_block is false.
                if (focused)
                    painter.AddRectFilled(min, max, im_color(cursor_color));
                else
                    painter.AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                                    im_color(cursor_color), 0.0f, 0, 1.0f);
                break;
        }
    }
    p.draw_glyphs();
    p.draw_strokes();

    // Scroll indicator while scrolled back.
    const auto history = static_cast<float>(term.history_size());
    if (offset > 0 && history > 0) {
        const float height = geometry.view.GetHeight();
        const float rows = static_cast<float>(geometry.rows);
        // The bar's share of the view is the visible share of all lines, but at least 16 points so
        // that a long history still leaves it visible. With 24 rows, 96 history lines and a 480
        // point view it is 96 high. Scrolled back by 24, its top lies 72/120 of the way down, at
        // 288.
        const float bar = std::max(16.0f, rows * height / (history + rows));
        const float top = geometry.view.Min.y + (history - static_cast<float>(offset)) / (history + rows) * height;
        const float left = geometry.view.Max.x - 5.0f;
        painter.AddRectFilled(ImVec2(left, top), ImVec2(left + 3.0f, top + bar),
                              im_color(mix(term_bg, rgb_hex(theme.terminal_foreground), 0.4f)), 2.0f);
    }
}

}  // namespace skelvane::ui::term_view
