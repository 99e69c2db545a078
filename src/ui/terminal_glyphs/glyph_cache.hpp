#pragma once
// The terminal's own glyph cache. A terminal cannot know its glyphs in
// advance, so each glyph is rasterised the first time a cell needs it and
// kept in a texture atlas of ours. The atlas grows up to a budget; past it,
// the glyphs unused for longest are evicted, never one the frame being drawn
// has asked for (past the budget when the frame needs more).
//
// A frame asks first and draws after: begin_frame(), glyph() for every
// visible cell, sync() to upload what was added, then placed() for drawing.
// An id stays valid until the next begin_frame(). UI thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "ui/platform/texture_store.hpp"
#include "ui/terminal_glyphs/glyph_atlas.hpp"
#include "ui/terminal_glyphs/glyph_faces.hpp"

namespace skelvane::ui {

using GlyphId = std::uint32_t;
inline constexpr GlyphId kNoGlyph = ~GlyphId{0};

// Where to draw a glyph, in pixels from its cell's top-left corner, and its
// texture coordinates.
struct PlacedGlyph {
    float left = 0, top = 0, width = 0, height = 0;
    ImVec2 uv0, uv1;
    bool colour = false;  // drawn in its own colours
};

// A glyph as the atlas holds it, found by its texture coordinates (for tests
// that read back what was drawn).
struct DescribedGlyph {
    char32_t codepoint = 0;
    PlacedGlyph placed;
    float advance = 0;  // its cells' width in pixels
    float cell_width = 0, cell_height = 0, ascent = 0;
};

struct GlyphCacheLimits {
    int width = 1024;
    int initial_height = 128;
    int budget_height = 1024;  // 4 MB of RGBA
    int hard_height = 4096;    // what one frame may take at most
};

class GlyphCache {
public:
    explicit GlyphCache(GlyphCacheLimits limits = {});

    CellMetrics metrics(float pixels);

    void begin_frame();
    // The glyph of `character` drawn over `span` cells at `pixels`;
    // `emoji` asks for the colour picture (U+FE0F follows the character).
    // kNoGlyph when nothing can be drawn (an empty atlas rectangle is not
    // that: a space-like glyph is placed with no size).
    GlyphId glyph(char32_t character, GlyphStyle style, int span, float pixels, bool emoji = false);
    PlacedGlyph placed(GlyphId id) const;

    // Uploads the atlas's new pixels (all of them to a new store or after
    // growing) and returns the texture to draw with.
    ImTextureID sync(TextureStore& store);
    ImTextureID texture() const { return texture_; }

    std::optional<DescribedGlyph> describe(ImTextureID texture, ImVec2 uv0) const;

    // For tests and measurements.
    std::size_t rasterised() const { return rasterised_; }
    std::size_t cached() const { return index_.size(); }
    std::string face_of(GlyphId id) const;
    const GlyphAtlas& atlas() const { return atlas_; }
    GlyphFaces& faces() { return faces_; }

private:
    struct Key {
        char32_t codepoint;
        std::int32_t pixels64;
        std::uint8_t style, span;
        bool emoji;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()((std::uint64_t{k.codepoint} << 24) ^
                                              (std::uint64_t(std::uint32_t(k.pixels64)) << 32) ^
                                              (std::uint64_t{k.style} << 4) ^ (std::uint64_t{k.span} << 1) ^ k.emoji);
        }
    };
    struct Entry {
        Key key;
        AtlasRect rect;
        int left = 0, top = 0;
        bool colour = false;
        bool live = false;
        int face = 0;
        CellMetrics grid;
        std::uint64_t last_used = 0;
    };

    GlyphId add(const Key& key, float pixels);
    std::optional<AtlasRect> room(int width, int height);
    // Keeps this frame's glyphs and the most recently used others up to
    // half the budget; frees the rest.
    void evict();
    GlyphId reuse_slot();

    GlyphCacheLimits limits_;
    GlyphFaces faces_;
    GlyphAtlas atlas_;
    std::vector<Entry> entries_;
    std::vector<GlyphId> free_;
    std::unordered_map<Key, GlyphId, KeyHash> index_;
    std::unordered_map<std::int32_t, CellMetrics> metrics_;
    // Printable ASCII of the last size, by style: the common case skips the
    // hash.
    std::array<std::array<GlyphId, 128>, 4> ascii_{};
    std::int32_t ascii_pixels64_ = -1;
    std::uint64_t frame_ = 1;
    std::size_t rasterised_ = 0;

    TextureStore* store_ = nullptr;
    ImTextureID texture_ = nullptr;
    int uploaded_height_ = 0;
    bool whole_upload_ = true;
    std::vector<std::pair<ImTextureID, std::uint64_t>> retired_;  // texture, frame it was replaced in
};

// The cache every terminal view of the program shares.
GlyphCache& terminal_glyph_cache();

}  // namespace skelvane::ui
