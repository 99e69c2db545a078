#pragma once
// The font atlas that every window's toolkit context shares, and the font set
// baked into it for the interface language.
//
// The atlas bakes each family at a few fixed sizes (in points, times the
// zoom). Building is costly, so it happens only when the language, the zoom
// or the set of sizes changes, and only between frames: no context may be
// inside a frame while setup() or adopt_complete() runs.
//
// A CJK language's whole repertoire (for host names, file names, documents)
// takes a CJK language up to two seconds to bake; setup() bakes the
// interface texts' glyphs at once and the whole repertoire on a thread of its
// own, which adopt_complete() then installs between frames.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <imgui.h>

#include "core/error.hpp"
#include "i18n/i18n.hpp"
#include "ui/fonts/font_families.hpp"

namespace skelvane::ui {

struct BakedSize {
    FontFamily family;
    float points;
    // Whether the language's whole CJK repertoire is baked at this size (for
    // host names, file names and terminal output), or only the CJK glyphs of
    // the interface texts.
    bool full_cjk;
};

// The sizes baked by default; the first is the toolkit's default font.
std::vector<BakedSize> default_baked_sizes();

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();  // waits for a background bake
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // The atlas to pass to ImGui::CreateContext.
    ImFontAtlas* atlas() { return atlas_.get(); }

    // Bakes the font set for `language` at `zoom` pixels per point: the
    // interface texts' glyphs now, the rest in the background. Does nothing
    // when that set is already built and no size was added since.
    Status setup(i18n::Language language, float zoom = 1.0f);
    // Installs the complete set once the background bake has finished; true
    // when it did (the windows should repaint).
    bool adopt_complete();
    // Waits for the background bake, then installs it.
    void finish();
    // Called on the baking thread when a complete set is ready to adopt (at
    // once when one already is).
    void on_complete_ready(std::function<void()> notify);
    // Adds a size to bake for a family (the terminal's zoom); the next setup()
    // rebuilds.
    void request_size(FontFamily family, float points, bool full_cjk);

    std::optional<i18n::Language> language() const { return language_; }
    float zoom() const { return zoom_; }
    // Increases with every build; the renderer re-uploads the texture when it
    // changes.
    std::uint64_t generation() const { return generation_; }

private:
    struct Baked;
    struct Background;
    Status build();

    std::unique_ptr<ImFontAtlas> atlas_;
    std::vector<BakedSize> sizes_ = default_baked_sizes();
    std::deque<std::vector<ImWchar>> ranges_;  // alive as long as the atlas uses them
    std::unique_ptr<Background> background_;
    std::vector<std::unique_ptr<Background>> abandoned_;  // outdated bakes, still running
    std::mutex notify_mutex_;
    std::function<void()> notify_;
    void notify_ready();
    std::optional<i18n::Language> language_;
    float zoom_ = 1.0f;
    bool dirty_ = true;
    std::uint64_t generation_ = 0;
};

// Installs the fonts for `language` in the shared atlas.
Status setup_fonts(FontLibrary& fonts, i18n::Language language);

}  // namespace skelvane::ui
