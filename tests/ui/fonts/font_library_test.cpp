#include "ui/fonts/font_library.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <atomic>
#include <cmath>
#include <set>
#include <variant>

#include "i18n/language_choice.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using i18n::Language;
using testing::HeadlessUi;
using testing::test_fonts;

// The Russian source texts (every catalogue's keys) and the language's own
// translations.
std::vector<std::string> interface_texts(Language language) {
    std::set<std::string> texts;
    for (Language any : i18n::LANGUAGES)
        if (const auto* catalogue = i18n::catalogue_for(any))
            for (const auto& [key, entry] : *catalogue) texts.insert(key);
    if (const auto* catalogue = i18n::catalogue_for(language)) {
        for (const auto& [key, entry] : *catalogue) {
            if (const auto* plain = std::get_if<std::string>(&entry)) {
                texts.insert(*plain);
            } else {
                const auto& plural = std::get<i18n::PluralText>(entry);
                texts.insert(plural.other);
                if (plural.one) texts.insert(*plural.one);
            }
        }
    }
    return {texts.begin(), texts.end()};
}

std::vector<unsigned int> codepoints(std::string_view text) {
    std::vector<unsigned int> out;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, text.data() + text.size());
        out.push_back(c);
    }
    return out;
}

// Characters that have a glyph but draw nothing.
bool blank(unsigned int c) {
    return c == ' ' || c == 0xA0 || (c >= 0x2000 && c <= 0x200F) || c == 0x202F || c == 0x205F || c == 0x2060 ||
           c == 0x3000 || c == 0xFE0E || c == 0xFE0F || c == 0xFEFF;
}

const ImFontGlyph* glyph_of(const ImFont* font, unsigned int c) {
    return font->FindGlyphNoFallback(static_cast<ImWchar>(c));
}

// The glyph's coverage as baked into the atlas, for comparing shapes.
std::vector<unsigned char> glyph_pixels(ImFontAtlas& atlas, const ImFontGlyph& glyph) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    std::vector<unsigned char> out;
    // The texture coordinates are the pixel edges divided by the size; the
    // product can land a hair below a whole pixel, so round it.
    int x0 = static_cast<int>(std::lround(glyph.U0 * width)), x1 = static_cast<int>(std::lround(glyph.U1 * width));
    int y0 = static_cast<int>(std::lround(glyph.V0 * height)), y1 = static_cast<int>(std::lround(glyph.V1 * height));
    for (int y = y0; y < y1; ++y) out.insert(out.end(), pixels + y * width + x0, pixels + y * width + x1);
    return out;
}

TEST(FontLibrary, EveryInterfaceTextDrawsEveryCharacterInEveryLanguage) {
    for (Language language : i18n::LANGUAGES) {
        SCOPED_TRACE(std::string(i18n::language_code(language)));
        ImFontAtlas& atlas = *test_fonts(language).atlas();
        std::set<unsigned int> missing, gaps;
        for (const std::string& text : interface_texts(language))
            for (unsigned int c : codepoints(text))
                for (const ImFont* font : atlas.Fonts) {
                    const ImFontGlyph* glyph = glyph_of(font, c);
                    if (!glyph)
                        missing.insert(c);
                    else if (!glyph->Visible && !blank(c))
                        gaps.insert(c);
                }
        EXPECT_TRUE(missing.empty()) << "no glyph for " << missing.size() << " codepoints, first U+" << std::hex
                                     << (missing.empty() ? 0 : *missing.begin());
        EXPECT_TRUE(gaps.empty()) << "empty glyph for U+" << std::hex << (gaps.empty() ? 0 : *gaps.begin());
    }
}

TEST(FontLibrary, LanguagePickerNamesDrawInEveryLanguage) {
    const std::string_view names[] = {"日本語", "한국어", "简体中文", "Português (Brasil)", "Français", "Русский"};
    for (Language language : {Language::English, Language::Russian, Language::Japanese, Language::Korean}) {
        SCOPED_TRACE(std::string(i18n::language_code(language)));
        const ImFont* body = test_fonts(language).atlas()->Fonts[0];
        for (std::string_view name : names)
            for (unsigned int c : codepoints(name)) EXPECT_TRUE(glyph_of(body, c)) << name;
    }
}

TEST(FontLibrary, JoinersAndVariationSelectorsTakeNoSpace) {
    HeadlessUi ui;
    ImVec2 plain, with_selector;
    ui.frames(2, [&] {
        plain = ImGui::CalcTextSize("⚠ ok");
        with_selector = ImGui::CalcTextSize("⚠\uFE0F ok\u200D");
        ImGui::Begin("w");
        ImGui::TextUnformatted("⚠\uFE0F ok\u200D");
        ImGui::End();
    });
    EXPECT_EQ(plain.x, with_selector.x);
    auto drawn = ui.find_text("ok");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->text, "⚠ ok");
}

TEST(FontLibrary, HanComesFromThePreferredCjkFace) {
    constexpr unsigned int STRAIGHT = 0x76F4;  // 直: drawn differently in Japan and China
    constexpr unsigned int WORD = 0x8A9E;      // 語: the language picker's "日本語"

    ImFontAtlas& zh_atlas = *test_fonts(Language::ChineseSimplified).atlas();
    const ImFont* zh = zh_atlas.Fonts[0];
    ASSERT_TRUE(glyph_of(zh, STRAIGHT) && glyph_of(zh, WORD));
    auto zh_straight = glyph_pixels(zh_atlas, *glyph_of(zh, STRAIGHT));
    auto zh_word = glyph_pixels(zh_atlas, *glyph_of(zh, WORD));

    ImFontAtlas& ja_atlas = *test_fonts(Language::Japanese).atlas();
    EXPECT_NE(glyph_pixels(ja_atlas, *glyph_of(ja_atlas.Fonts[0], STRAIGHT)), zh_straight);

    // Other languages prefer the simplified Chinese set.
    ImFontAtlas& en_atlas = *test_fonts(Language::English).atlas();
    ASSERT_TRUE(glyph_of(en_atlas.Fonts[0], WORD));
    EXPECT_EQ(glyph_pixels(en_atlas, *glyph_of(en_atlas.Fonts[0], WORD)), zh_word);
}

TEST(FontLibrary, RebuildsOnlyWhenTheLanguageOrZoomChanges) {
    FontLibrary fonts;
    ASSERT_TRUE(fonts.setup(Language::German));
    auto built = fonts.generation();
    ASSERT_TRUE(fonts.setup(Language::German));
    EXPECT_EQ(fonts.generation(), built);
    ASSERT_TRUE(fonts.setup(Language::French));
    EXPECT_EQ(fonts.generation(), built + 1);
    ASSERT_TRUE(fonts.setup(Language::French, 1.5f));
    EXPECT_EQ(fonts.generation(), built + 2);
    EXPECT_FLOAT_EQ(fonts.atlas()->Fonts[0]->FontSize, 14 * 1.5f);
    fonts.request_size(FontFamily::Monospace, 20, true);
    ASSERT_TRUE(fonts.setup(Language::French, 1.5f));
    EXPECT_EQ(fonts.generation(), built + 3);
}

TEST(FontLibrary, ALanguageChangeBetweenFramesTakesEffectInTheFollowingFrames) {
    HeadlessUi ui;
    auto draw = [] {
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::TextUnformatted("日本語のテキスト");
        ImGui::End();
    };
    ui.frames(2, draw);
    test_fonts(Language::Japanese);
    ui.frames(2, draw);  // the window fits the wider text from the second frame
    auto drawn = ui.find_text("テキスト");
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->text, "日本語のテキスト");
}

TEST(FontLibrary, ACjkLanguageShowsItsTextsAtOnceAndItsWholeRepertoireOnceBaked) {
    FontLibrary fonts;
    std::atomic<int> ready = 0;
    fonts.on_complete_ready([&] { ++ready; });
    ImFontAtlas* atlas = fonts.atlas();
    ASSERT_TRUE(fonts.setup(Language::Korean));
    const unsigned int rare = U'뷁';  // Hangul that no interface text uses
    auto has = [&](unsigned int c) { return glyph_of(atlas->Fonts[0], c) != nullptr; };
    EXPECT_FALSE(has(rare));
    EXPECT_TRUE(has(codepoints(i18n::native_name(Language::Korean))[0]));
    const auto shown = fonts.generation();

    // Another language asked for before the bake ends: that bake is dropped.
    ASSERT_TRUE(fonts.setup(Language::English));
    EXPECT_FALSE(fonts.adopt_complete());
    ASSERT_TRUE(fonts.setup(Language::Korean));
    fonts.finish();
    EXPECT_EQ(fonts.atlas(), atlas);  // every context keeps its atlas
    EXPECT_EQ(fonts.generation(), shown + 3);
    EXPECT_GE(ready.load(), 1);
    EXPECT_TRUE(has(rare));
    for (const ImFont* font : atlas->Fonts) EXPECT_EQ(font->ContainerAtlas, atlas);
    EXPECT_FALSE(fonts.adopt_complete());  // nothing more to install
}

TEST(FontLibrary, EmbeddedFontDataIsNotCopiedPerRegistration) {
    FontLibrary fonts;
    ASSERT_TRUE(fonts.setup(Language::Korean));
    const void* collection = builtin_font_data(BuiltinFont::Cjk).data();
    int cjk_sources = 0;
    for (const ImFontConfig& config : fonts.atlas()->ConfigData) {
        if (std::string_view(config.Name).starts_with("cjk-")) {
            EXPECT_EQ(config.FontData, collection);
            EXPECT_FALSE(config.FontDataOwnedByAtlas);
            ++cjk_sources;
        }
    }
    EXPECT_EQ(cjk_sources, static_cast<int>(default_baked_sizes().size()) * 3);
}

}  // namespace
}  // namespace skelvane::ui
