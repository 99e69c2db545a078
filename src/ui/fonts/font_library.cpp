#include "ui/fonts/font_library.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include <imgui_freetype.h>

#include "platform/memory.hpp"
#include "ui/fonts/builtin_fonts.hpp"
#include "ui/fonts/glyph_ranges.hpp"

namespace skelvane::ui {
namespace {

// The toolkit does not combine characters: without a glyph, a variation
// selector or a joiner inside an emoji sequence draws as the fallback glyph.
constexpr std::array<ImWchar, 7> ZERO_WIDTH{0x200B, 0x200C, 0x200D, 0x2060, 0xFE0E, 0xFE0F, 0xFEFF};

void add_zero_width_glyphs(ImFontAtlas& atlas) {
    for (ImFont* font : atlas.Fonts) {
        bool added = false;
        for (ImWchar c : ZERO_WIDTH) {
            if (font->FindGlyphNoFallback(c)) continue;
            font->AddGlyph(nullptr, c, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f);
            added = true;
        }
        if (added) font->BuildLookupTable();
    }
}

}  // namespace

std::vector<BakedSize> default_baked_sizes() {
    using F = FontFamily;
    return {
        {F::Proportional, 14, true},   {F::Proportional, 12, true},   {F::Proportional, 13, true},
        {F::Proportional, 15, false},  {F::Proportional, 17, false},  {F::InterSemibold, 12, false},
        {F::InterSemibold, 14, false}, {F::InterSemibold, 16, false}, {F::InterSemibold, 20, false},
        {F::InterSemibold, 22, false}, {F::Monospace, 13, true},      {F::Monospace, 14, true},
        {F::MonoBold, 13, true},       {F::MonoBold, 14, true},
    };
}

// An atlas and the range tables it points into.
struct FontLibrary::Baked {
    std::unique_ptr<ImFontAtlas> atlas;
    std::deque<std::vector<ImWchar>> ranges;
};

// A complete set baking on its own thread.
struct FontLibrary::Background {
    Baked baked;
    Status status;
    std::atomic<bool> done{false};
    std::jthread worker;  // last: joined before the rest goes
};

namespace {

std::unique_ptr<ImFontAtlas> new_atlas() {
    auto atlas = std::make_unique<ImFontAtlas>();
    atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    atlas->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    return atlas;
}

// Bakes the families at their sizes; without `complete`, a size that asks
// for the whole CJK repertoire gets only the interface texts' glyphs.
Status bake(ImFontAtlas& atlas, std::deque<std::vector<ImWchar>>& ranges, i18n::Language language, float zoom,
            const std::vector<BakedSize>& sizes, bool complete) {
    atlas.Clear();
    ranges.clear();

    const GlyphSet& texts = interface_glyphs(language);
    GlyphSet text_glyphs = texts.filtered([](char32_t c) { return !is_cjk(c); });
    auto main_ranges = [&](bool monospace) {
        GlyphSet glyphs = base_glyphs(monospace);
        glyphs.add(text_glyphs);
        return &ranges.emplace_back(glyphs.ranges());
    };
    const std::vector<ImWchar>* proportional = main_ranges(false);
    const std::vector<ImWchar>* monospace = main_ranges(true);
    const std::vector<ImWchar>* symbols =
        &ranges.emplace_back(all_interface_glyphs().filtered([](char32_t c) { return !is_cjk(c); }).ranges());
    const std::vector<ImWchar>* cjk_texts = &ranges.emplace_back(texts.ranges());
    const std::vector<ImWchar>* cjk_full = cjk_texts;
    if (complete) {
        GlyphSet full = full_cjk_glyphs(language);
        full.add(texts);
        cjk_full = &ranges.emplace_back(full.ranges());
    }

    for (const BakedSize& size : sizes) {
        auto sources = family_sources(size.family, language);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const FontSource& source = sources[i];
            std::string_view data = builtin_font_data(source.font);
            ImFontConfig config;
            config.FontData = const_cast<char*>(data.data());
            config.FontDataSize = static_cast<int>(data.size());
            // Owned, so that AddFont does not copy the data (the CJK
            // collection is 19 MB); ownership is given back below.
            config.FontDataOwnedByAtlas = true;
            config.FontNo = source.face_index;
            config.MergeMode = i > 0;
            config.SizePixels = size.points * zoom * source.size_scale;
            std::snprintf(config.Name, sizeof config.Name, "%s", source.name.c_str());
            if (source.font == BuiltinFont::Cjk)
                config.GlyphRanges = (size.full_cjk ? cjk_full : cjk_texts)->data();
            else if (source.font == BuiltinFont::Symbols)
                config.GlyphRanges = symbols->data();
            else
                config.GlyphRanges = (is_monospace(size.family) ? monospace : proportional)->data();
            atlas.AddFont(&config);
            atlas.ConfigData.back().FontDataOwnedByAtlas = false;
        }
    }
    if (!atlas.Build()) return fail("не удалось построить атлас шрифтов");
    add_zero_width_glyphs(atlas);
    return {};
}

// Whether the complete set holds more than the interface texts' glyphs.
bool has_more_to_bake(i18n::Language language, const std::vector<BakedSize>& sizes) {
    return full_cjk_glyphs(language).ranges().size() > 1 &&
           std::ranges::any_of(sizes, [](const BakedSize& size) { return size.full_cjk; });
}

// Moves a built atlas into the one every context holds, member by member
// (the toolkit's atlas has no move); the old fonts go to `from`.
void move_atlas(ImFontAtlas& into, ImFontAtlas& from) {
    std::swap(into.Flags, from.Flags);
    std::swap(into.TexID, from.TexID);
    std::swap(into.TexDesiredWidth, from.TexDesiredWidth);
    std::swap(into.TexGlyphPadding, from.TexGlyphPadding);
    std::swap(into.Locked, from.Locked);
    std::swap(into.TexReady, from.TexReady);
    std::swap(into.TexPixelsUseColors, from.TexPixelsUseColors);
    std::swap(into.TexPixelsAlpha8, from.TexPixelsAlpha8);
    std::swap(into.TexPixelsRGBA32, from.TexPixelsRGBA32);
    std::swap(into.TexWidth, from.TexWidth);
    std::swap(into.TexHeight, from.TexHeight);
    std::swap(into.TexUvScale, from.TexUvScale);
    std::swap(into.TexUvWhitePixel, from.TexUvWhitePixel);
    std::swap(into.TexUvLines, from.TexUvLines);
    into.Fonts.swap(from.Fonts);
    into.CustomRects.swap(from.CustomRects);
    into.ConfigData.swap(from.ConfigData);
    std::swap(into.FontBuilderIO, from.FontBuilderIO);
    std::swap(into.FontBuilderFlags, from.FontBuilderFlags);
    std::swap(into.PackIdMouseCursors, from.PackIdMouseCursors);
    std::swap(into.PackIdLines, from.PackIdLines);
    for (ImFont* font : into.Fonts) font->ContainerAtlas = &into;
    for (ImFont* font : from.Fonts) font->ContainerAtlas = &from;
}

}  // namespace

FontLibrary::FontLibrary() : atlas_(new_atlas()) {}

FontLibrary::~FontLibrary() {
    // The bakes call back into this object when they end: they go first.
    background_.reset();
    abandoned_.clear();
}

void FontLibrary::request_size(FontFamily family, float points, bool full_cjk) {
    auto same = [&](const BakedSize& s) { return s.family == family && s.points == points; };
    auto it = std::ranges::find_if(sizes_, same);
    if (it != sizes_.end() && (it->full_cjk || !full_cjk)) return;
    if (it != sizes_.end())
        it->full_cjk = true;
    else
        sizes_.push_back({family, points, full_cjk});
    dirty_ = true;
}

Status FontLibrary::setup(i18n::Language language, float zoom) {
    if (!dirty_ && language_ == language && zoom_ == zoom) return {};
    language_ = language;
    zoom_ = zoom;
    return build();
}

Status FontLibrary::build() {
    const i18n::Language language = *language_;
    // A bake for an earlier set is of no use any more; it runs to its end.
    if (background_) abandoned_.push_back(std::move(background_));
    std::erase_if(abandoned_, [](const auto& bake) { return bake->done.load(); });
    if (auto built = bake(*atlas_, ranges_, language, zoom_, sizes_, false); !built) {
        dirty_ = true;
        return built;
    }
    dirty_ = false;
    ++generation_;
    if (has_more_to_bake(language, sizes_)) {
        background_ = std::make_unique<Background>();
        Background& job = *background_;
        job.worker = std::jthread([this, &job, language, zoom = zoom_, sizes = sizes_] {
            job.baked.atlas = new_atlas();
            job.status = bake(*job.baked.atlas, job.baked.ranges, language, zoom, sizes, true);
            job.done = true;
            notify_ready();
        });
    }
    return {};
}

void FontLibrary::on_complete_ready(std::function<void()> notify) {
    {
        std::lock_guard lock(notify_mutex_);
        notify_ = std::move(notify);
    }
    if (background_ && background_->done) notify_ready();
}

void FontLibrary::notify_ready() {
    std::lock_guard lock(notify_mutex_);
    if (notify_) notify_();
}

bool FontLibrary::adopt_complete() {
    std::erase_if(abandoned_, [](const auto& bake) { return bake->done.load(); });
    if (!background_ || !background_->done) return false;
    const std::unique_ptr<Background> job = std::move(background_);
    if (!job->status) return false;  // the interface's own glyphs stay
    move_atlas(*atlas_, *job->baked.atlas);
    ranges_.swap(job->baked.ranges);
    ++generation_;
    platform::release_free_memory();
    return true;
}

void FontLibrary::finish() {
    if (!background_) return;
    background_->worker.join();
    adopt_complete();
}

Status setup_fonts(FontLibrary& fonts, i18n::Language language) { return fonts.setup(language, fonts.zoom()); }

}  // namespace skelvane::ui
