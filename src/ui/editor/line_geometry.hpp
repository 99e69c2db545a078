#pragma once
// Where characters of a line sit horizontally, for drawing, the caret and
// clicks. Positions are doubles: an 8 MiB line is tens of millions of
// points wide, past where a float still tells neighbouring glyphs apart. Advances are the font's own (a wide CJK glyph
// takes its width); tabs stop every four spaces.
//
// Walking a line from its start costs its length, which an 8 MiB line makes
// too slow for every frame. Long lines therefore keep checkpoints (a byte
// offset and its x) every few kilobytes, made as far as they were needed;
// an edit drops only those after the place it changed.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/text_buffer.hpp"

namespace skelvane::ui {

inline constexpr int TAB_COLUMNS = 4;

class LineMetrics {
public:
    LineMetrics(const ImFont* font, float size);
    // How far the character at x moves the pen.
    double advance(char32_t c, double x) const;
    float space() const { return space_; }
    float size() const { return size_; }
    const ImFont* font() const { return font_; }

private:
    const ImFont* font_;
    float size_;
    float scale_;
    float space_;
};

// A character of a line and where it starts.
struct PlacedChar {
    std::size_t byte = 0;
    double x = 0.0;
};

class LineGeometry {
public:
    // Forgets every line (a new text, another font or size).
    void reset();
    void apply(const editor::LineChange& change);

    // The x where the character at `byte` starts (the line's width at its end).
    double x_of(std::size_t line, std::string_view text, std::size_t byte, const LineMetrics& metrics);
    // The character boundary nearest to x.
    std::size_t byte_at(std::size_t line, std::string_view text, double x, const LineMetrics& metrics);
    // The first character that ends after x, to start drawing from.
    PlacedChar first_visible(std::size_t line, std::string_view text, double x, const LineMetrics& metrics);

private:
    // Byte offsets and their x, in order; the first is the line's start.
    using Checkpoints = std::vector<std::pair<std::uint32_t, double>>;
    // Where to start walking towards the target: by byte or by x.
    PlacedChar start_before(std::size_t line, std::string_view text, std::size_t byte, double x,
                            const LineMetrics& metrics);

    std::unordered_map<std::size_t, Checkpoints> long_lines_;
};

}  // namespace skelvane::ui
