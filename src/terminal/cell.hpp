#pragma once
// One cell of the terminal grid and one line of cells: what the view paints
// and what selection and search read.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skelvane::terminal {

enum class ColorKind : std::uint8_t { Default, Indexed, Rgb };

// A cell colour as the application chose it: the default colour of its
// role (foreground or background), an entry of the 256-colour table, or a
// true colour. Packed in 32 bits: the kind in the top byte.
class Color {
public:
    constexpr Color() = default;
    static constexpr Color indexed(std::uint8_t index) { return Color(ColorKind::Indexed, index); }
    static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return Color(ColorKind::Rgb, (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b);
    }

    constexpr ColorKind kind() const { return static_cast<ColorKind>(bits_ >> 24); }
    constexpr bool is_default() const { return bits_ == 0; }
    constexpr std::uint8_t index() const { return static_cast<std::uint8_t>(bits_); }
    constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(bits_ >> 16); }
    constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(bits_ >> 8); }
    constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(bits_); }

    constexpr bool operator==(const Color&) const = default;

private:
    constexpr Color(ColorKind kind, std::uint32_t value) : bits_((static_cast<std::uint32_t>(kind) << 24) | value) {}
    std::uint32_t bits_ = 0;
};

enum class Underline : std::uint8_t { None, Single, Double, Curly };

// Cell attributes, one bit each; the underline style takes two bits.
struct CellFlags {
    static constexpr std::uint16_t bold = 1 << 0;
    static constexpr std::uint16_t faint = 1 << 1;
    static constexpr std::uint16_t italic = 1 << 2;
    static constexpr std::uint16_t blink = 1 << 3;
    static constexpr std::uint16_t inverse = 1 << 4;
    static constexpr std::uint16_t hidden = 1 << 5;
    static constexpr std::uint16_t strike = 1 << 6;
    static constexpr int underline_shift = 7;  // two bits: Underline
    static constexpr std::uint16_t underline_mask = 3 << underline_shift;
    // The left half of a character two cells wide; the cell to its right
    // is its spacer and holds no character of its own.
    static constexpr std::uint16_t wide = 1 << 9;
    static constexpr std::uint16_t wide_spacer = 1 << 10;
    // Combining marks follow the character (see Line::marks).
    static constexpr std::uint16_t combining = 1 << 11;
    // Protected against selective erase (DECSCA).
    static constexpr std::uint16_t protected_cell = 1 << 12;

    // What a pen carries into the cells it writes.
    static constexpr std::uint16_t pen_mask =
        bold | faint | italic | blink | inverse | hidden | strike | underline_mask;
};

struct Cell {
    char32_t ch = 0;  // 0: nothing written here (shown as a space)
    Color fg;
    Color bg;
    std::uint16_t flags = 0;

    bool has(std::uint16_t flag) const { return (flags & flag) != 0; }
    Underline underline() const {
        return static_cast<Underline>((flags & CellFlags::underline_mask) >> CellFlags::underline_shift);
    }
    // Nothing to show and nothing that a background or attribute would
    // paint: what trailing space of a line is made of.
    bool is_blank() const { return (ch == 0 || ch == U' ') && bg.is_default() && (flags & ~CellFlags::faint) == 0; }

    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 16);

// Combining marks of one cell, kept beside the line because few cells have any.
struct CombiningMarks {
    std::uint16_t column = 0;
    std::u32string marks;

    bool operator==(const CombiningMarks&) const = default;
};

struct Line {
    std::vector<Cell> cells;
    std::vector<CombiningMarks> marks;  // sorted by column
    // This line continues the previous one: the text wrapped here.
    bool continuation = false;
    // Cells from here on are all Cell{}: a line scrolled in is cleared only
    // up to here (a line of "y" costs one cell, not the screen's width).
    // Whoever writes cells raises it (touch); a line whose cells changed in
    // any other way has it at the maximum.
    std::uint32_t written = UINT32_MAX;

    std::u32string_view marks_at(std::size_t column) const;
    void set_marks(std::size_t column, std::u32string_view chars);
    void clear_marks(std::size_t first, std::size_t last);  // columns [first, last)
    // Blank cells with the given background from `first` to `last`.
    void fill(std::size_t first, std::size_t last, const Cell& blank);
    // Cells before `end` were written.
    void touch(std::size_t end) {
        if (end > written) written = static_cast<std::uint32_t>(end);
    }
    // `columns` blank cells, no marks, no wrap.
    void reset(std::size_t columns, const Cell& blank);
    // The number of cells up to the last one that is not blank.
    std::size_t content_length() const;
};

}  // namespace skelvane::terminal
