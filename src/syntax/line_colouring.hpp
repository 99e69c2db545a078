#pragma once
// Syntax colouring of a document line by line, with the grammars of
// KSyntaxHighlighting.
//
// Each line keeps the grammar state it started from and the one it ended
// in. An edit drops the colours of the lines it touched; bringing lines up
// to date recolours a line only when its text changed or the state it
// starts from did, so typing recolours the edited line and stops at the
// first line whose end state is unchanged. Lines are coloured on demand, up
// to the last one shown.
//
// Not thread-safe: the grammars are shared, and used on the UI thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "editor/text_buffer.hpp"
#include "style/themes.hpp"

namespace skelvane::syntax {

// The largest text that is coloured, in bytes.
inline constexpr std::size_t HIGHLIGHT_MAX_BYTES = 307'200;

enum class ColourTheme {
    Base16Mocha,     // dark: our own, of the Base16 Mocha palette
    SolarizedLight,  // light: the library's
};

struct TextLook {
    style::Rgb colour = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const TextLook&) const = default;
};

// A run of one format, in bytes of the line's UTF-8 text.
struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint16_t format = 0;
};

using LineSource = std::function<std::string_view(std::size_t line)>;

class LineColouring {
public:
    // The grammar of `key`: a grammar of that name, else the one for a file
    // named "x.{key}". Without one, lines stay uncoloured.
    explicit LineColouring(std::string_view key);
    ~LineColouring();
    LineColouring(const LineColouring&) = delete;
    LineColouring& operator=(const LineColouring&) = delete;

    bool has_grammar() const;
    std::string grammar_name() const;

    // Forgets every line; the document now has `lines` lines.
    void reset(std::size_t lines);
    void apply(const editor::LineChange& change);
    // Brings lines 0 ..= last up to date.
    void colour_through(std::size_t last, const LineSource& lines);
    // The colours of a line brought up to date (empty otherwise).
    std::span<const Span> spans(std::size_t line) const;
    std::size_t line_count() const;
    // How many lines the last colour_through() coloured.
    std::size_t recoloured() const;

    TextLook look(std::uint16_t format, ColourTheme theme) const;
    // Text no format covers.
    static TextLook plain_look(ColourTheme theme);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The theme that suits the interface's mode.
inline ColourTheme colour_theme_for(bool dark) { return dark ? ColourTheme::Base16Mocha : ColourTheme::SolarizedLight; }

}  // namespace skelvane::syntax
