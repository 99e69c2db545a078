#pragma once
// The faces the terminal draws with and how a character finds one: the
// monospaced face of the cell's style (JetBrains Mono's regular, bold, italic
// and bold italic), then the built-in CJK faces in the interface language's
// order and the built-in symbol face, then any installed face that has the
// character. Emoji prefer an installed colour face. A character no face has
// draws as the style face's missing-glyph box.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "i18n/i18n.hpp"
#include "platform/font_fallback.hpp"

namespace skelvane::ui {

enum class GlyphStyle : std::uint8_t { Regular, Bold, Italic, BoldItalic };

inline GlyphStyle glyph_style(bool bold, bool italic) {
    return static_cast<GlyphStyle>((bold ? 1 : 0) | (italic ? 2 : 0));
}

// The grid of one font size, in pixels.
struct CellMetrics {
    float width = 0;   // advance of "M", whole pixels
    float height = 0;  // the row: the face's ascender to descender
    float ascent = 0;  // cell top to baseline, whole pixels
};

// A rasterised glyph placed in its cells: straight-alpha RGBA, white with
// coverage for outlines, its own colours for colour emoji.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    std::basic_string<std::uint8_t> rgba;
    int left = 0;  // pixels from the cell's left edge to the bitmap's
    int top = 0;   // pixels from the cell's top edge to the bitmap's
    bool colour = false;
};

// A face and a glyph in it.
struct FaceGlyph {
    int face = 0;
    std::uint32_t index = 0;  // 0: the face's missing-glyph box
};

class GlyphFaces {
public:
    GlyphFaces();
    ~GlyphFaces();
    GlyphFaces(const GlyphFaces&) = delete;
    GlyphFaces& operator=(const GlyphFaces&) = delete;

    CellMetrics metrics(float pixels);

    // The face that draws `character` in `style`; `emoji` asks for a colour
    // face first (an emoji character, or one followed by U+FE0F).
    FaceGlyph find(char32_t character, GlyphStyle style, bool emoji, i18n::Language language);

    // The glyph drawn over `span` cells of the grid of `pixels`. A glyph of
    // a fallback face is sized to the monospaced face's em, made smaller when
    // it is wider than its cells, and centred in them; a colour bitmap is
    // scaled to fit the cells. A zero-width mark is placed after the cells,
    // where its face expects the end of the character it marks.
    std::optional<GlyphBitmap> render(FaceGlyph glyph, float pixels, int span);

    // Where a face comes from: a built-in name or an installed file's path.
    const std::string& face_name(int face) const;
    bool has_character(int face, char32_t character) const;

private:
    struct Face;
    struct Library;
    int open_installed(const platform::FontFile& file);
    std::optional<int> installed_face(char32_t character, bool colour);

    std::unique_ptr<Library> library_;
    std::vector<std::unique_ptr<Face>> faces_;
    std::map<std::pair<std::string, int>, int> installed_;
    // Installed faces found per character and colour wish (nullopt: none).
    std::unordered_map<std::uint64_t, std::optional<int>> fallback_;
};

// Whether a character shows as an emoji picture by default.
bool is_emoji_presentation(char32_t character);

}  // namespace skelvane::ui
