// The terminal's glyph cache over the program's own faces and the machine's
// installed ones: rasterising once, the fallback faces, eviction.
#include "ui/terminal_glyphs/glyph_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

constexpr float kPixels = 14.0f;

// The atlas pixels a glyph is drawn from.
std::basic_string<std::uint8_t> pixels_of(const GlyphCache& cache, GlyphId id) {
    const PlacedGlyph placed = cache.placed(id);
    const auto& image = cache.atlas().image();
    const int x0 = static_cast<int>(placed.uv0.x * static_cast<float>(image.width) + 0.5f);
    const int y0 = static_cast<int>(placed.uv0.y * static_cast<float>(image.height) + 0.5f);
    std::basic_string<std::uint8_t> out;
    for (int y = y0; y < y0 + static_cast<int>(placed.height); ++y)
        out.append(&image.pixels[(static_cast<std::size_t>(y) * image.width + x0) * 4],
                   static_cast<std::size_t>(placed.width) * 4);
    return out;
}

bool has_ink(const std::basic_string<std::uint8_t>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 0) return true;
    return false;
}

TEST(GlyphCache, AGlyphIsRasterisedOnItsFirstUseOnly) {
    GlyphCache cache;
    cache.begin_frame();
    const GlyphId a = cache.glyph(U'a', GlyphStyle::Regular, 1, kPixels);
    ASSERT_NE(a, kNoGlyph);
    EXPECT_EQ(cache.rasterised(), 1u);
    EXPECT_EQ(cache.glyph(U'a', GlyphStyle::Regular, 1, kPixels), a);
    cache.begin_frame();
    EXPECT_EQ(cache.glyph(U'a', GlyphStyle::Regular, 1, kPixels), a);
    EXPECT_EQ(cache.glyph(U'ж', GlyphStyle::Regular, 1, kPixels), cache.glyph(U'ж', GlyphStyle::Regular, 1, kPixels));
    EXPECT_EQ(cache.rasterised(), 2u);
    EXPECT_TRUE(has_ink(pixels_of(cache, a)));

    // Another style, size or width is another glyph; italic and bold come
    // from the monospaced family's own faces.
    const GlyphId italic = cache.glyph(U'a', GlyphStyle::Italic, 1, kPixels);
    EXPECT_EQ(cache.face_of(italic), "mono-italic");
    EXPECT_EQ(cache.face_of(cache.glyph(U'a', GlyphStyle::BoldItalic, 1, kPixels)), "mono-bold-italic");
    EXPECT_EQ(cache.face_of(cache.glyph(U'a', GlyphStyle::Bold, 1, kPixels)), "mono-bold");
    EXPECT_NE(pixels_of(cache, italic), pixels_of(cache, a));
    cache.glyph(U'a', GlyphStyle::Regular, 1, 20.0f);
    EXPECT_EQ(cache.rasterised(), 6u);
}

TEST(GlyphCache, AFallbackFaceHasTheCharacter) {
    GlyphCache cache;
    struct Case {
        char32_t ch;
        i18n::Language language;
        std::string face;  // a built-in face, else a part of an installed file's path
    };
    const std::vector<Case> cases = {
        {U'λ', i18n::Language::English, "mono"},
        {U'世', i18n::Language::English, "cjk-sc-mono"},
        {U'世', i18n::Language::Japanese, "cjk-jp-mono"},
        {U'한', i18n::Language::Korean, "cjk-kr-mono"},
        {U'テ', i18n::Language::Russian, "cjk-sc-mono"},
        {U'⚙', i18n::Language::English, "symbols"},
        {U'ب', i18n::Language::English, "/"},  // Arabic: only an installed face has it
        {U'😀', i18n::Language::English, "NotoColorEmoji"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.ch));
        const bool emoji = is_emoji_presentation(c.ch);
        const FaceGlyph found = cache.faces().find(c.ch, GlyphStyle::Regular, emoji, c.language);
        EXPECT_NE(found.index, 0u);
        EXPECT_TRUE(cache.faces().has_character(found.face, c.ch));
        EXPECT_NE(cache.faces().face_name(found.face).find(c.face), std::string::npos)
            << cache.faces().face_name(found.face);
    }
    // Colour emoji keep their colours, scaled into their two cells.
    cache.begin_frame();
    const GlyphId smile = cache.glyph(U'😀', GlyphStyle::Regular, 2, kPixels);
    ASSERT_NE(smile, kNoGlyph);
    const PlacedGlyph placed = cache.placed(smile);
    EXPECT_TRUE(placed.colour);
    const CellMetrics grid = cache.metrics(kPixels);
    EXPECT_LE(placed.width, 2 * grid.width);
    EXPECT_LE(placed.height, grid.height);
    EXPECT_TRUE(placed.width >= 2 * grid.width - 1 || placed.height >= grid.height - 1);

    // No face has it: the monospaced face's missing-glyph box.
    const FaceGlyph none = cache.faces().find(U'\U0010FFFD', GlyphStyle::Italic, false, i18n::Language::English);
    EXPECT_EQ(none.index, 0u);
    EXPECT_EQ(cache.faces().face_name(none.face), "mono-italic");
}

TEST(GlyphCache, EvictionKeepsEveryGlyphTheFrameAskedFor) {
    // Room for about a dozen glyphs within the budget.
    GlyphCache cache({.width = 64, .initial_height = 16, .budget_height = 32, .hard_height = 512});
    std::u32string first = U"abcdefghijklmnopqrstuvwxyz";
    std::u32string second = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    auto frame = [&](const std::u32string& text) {
        cache.begin_frame();
        std::vector<std::pair<GlyphId, std::basic_string<std::uint8_t>>> asked;
        for (char32_t c : text) {
            GlyphId id = cache.glyph(c, GlyphStyle::Regular, 1, kPixels);
            ASSERT_NE(id, kNoGlyph);
            asked.emplace_back(id, pixels_of(cache, id));
        }
        // Every glyph still shows what it was rasterised as, wherever it
        // was moved while later ones were added.
        for (const auto& [id, pixels] : asked) EXPECT_EQ(pixels_of(cache, id), pixels);
    };
    frame(first);  // more than the budget: it grows for this frame
    EXPECT_GT(cache.atlas().height(), 32);
    frame(second);  // evicts what the frame does not need
    EXPECT_LT(cache.cached(), first.size() + second.size());
    const std::size_t before = cache.rasterised();
    frame(U"Z");  // the latest are kept
    EXPECT_EQ(cache.rasterised(), before);
    frame(U"a");  // the oldest were evicted and come back
    EXPECT_EQ(cache.rasterised(), before + 1);
}

}  // namespace
}  // namespace skelvane::ui
