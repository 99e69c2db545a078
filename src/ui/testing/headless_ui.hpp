#pragma once
// Headless frames for interface tests: a toolkit context over the program's
// real fonts, with a fixed display size and no window or renderer.
//
//   HeadlessUi ui;                       // 1200 x 760 points, English
//   ui.mouse_move({40, 30});
//   bool pressed = false;
//   ui.click({40, 30}, [&] { pressed |= draw_my_button(); });
//   EXPECT_TRUE(pressed);
//   EXPECT_TRUE(ui.find_text("Password"));
//
// Input is state, as the toolkit sees it: a change takes effect at the next
// frame, so a click needs frames with the button down and then up (click()
// runs them). Time is deterministic: every frame advances it by the frame
// step, advance() adds more. What a frame drew stays readable until the next
// frame: the raw draw data, text runs decoded from the glyph quads and the
// colour of solid fills at a point. As in a real window, a new toolkit window
// that sizes itself to its content is hidden in its first frame: draw twice.
#include <SDL_scancode.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "i18n/i18n.hpp"
#include "ui/fonts/font_library.hpp"
#include "ui/platform/texture_store.hpp"

namespace skelvane::ui::testing {

// One line of text as drawn: consecutive glyphs of one font, size, colour
// and baseline; spaces are restored from the gaps between glyphs. Glyphs cut
// by a clip rectangle are not seen.
struct DrawnText {
    std::string text;  // UTF-8
    ImVec2 min;        // top left of the first glyph's box
    ImVec2 max;        // bottom right of the last glyph's box
    ImU32 colour = 0;
    const ImFont* font = nullptr;  // null: the terminal's own glyphs (min and max are cells)
    float size = 0.0f;             // points
    float baseline = 0.0f;  // where the glyphs stand, for lining texts up
    float ascent = 0.0f;    // the font's, from the top of the line to the baseline
    float line_height = 0.0f;

    ImVec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    // The middle of the line box, where layouts centre a text.
    float line_middle() const { return baseline - ascent + line_height * 0.5f; }
};

// The text runs of the last frame `context` rendered (a real window's too).
std::vector<DrawnText> drawn_texts(ImGuiContext& context);

// Textures without a GPU: each upload gets a new id and is recorded.
class RecordingTextures final : public TextureStore {
public:
    struct Upload {
        int width;
        int height;
        TextureOptions options;
    };
    ImTextureID upload(const RgbaImage& image, const TextureOptions& options) override;
    void release(ImTextureID texture) override;
    void update_rows(ImTextureID, const RgbaImage&, int, int) override {}
    const std::vector<Upload>& uploads() const { return uploads_; }
    std::size_t live() const { return live_; }

private:
    std::vector<Upload> uploads_;
    std::size_t live_ = 0;
};

struct HeadlessOptions {
    ImVec2 display_size{1200, 760};
    i18n::Language language = i18n::Language::English;
    double frame_seconds = 1.0 / 60.0;
    // Shared between drivers that stand for windows of one program; each
    // driver has its own when null.
    RecordingTextures* textures = nullptr;
};

// The fonts of the test process, set up for `language` (built once, rebuilt
// when another language is asked for).
FontLibrary& test_fonts(i18n::Language language);

class HeadlessUi {
public:
    HeadlessUi() : HeadlessUi(HeadlessOptions{}) {}
    explicit HeadlessUi(HeadlessOptions options);
    ~HeadlessUi();
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    ImGuiContext* context() const { return context_; }
    ImGuiIO& io();
    RecordingTextures& textures() { return *textures_; }

    // One frame: time moves on by the frame step, then NewFrame, draw(), Render.
    void frame(const std::function<void()>& draw);
    void frames(int count, const std::function<void()>& draw);
    // The next frame sees `seconds` more on the clock (on top of its step).
    void advance(double seconds);
    double time() const;

    void mouse_move(ImVec2 position);
    void mouse_leave();
    void mouse_button(ImGuiMouseButton button, bool down);
    void wheel(float vertical, float horizontal = 0.0f);
    // Keys by SDL scancode; the modifier keys also set Ctrl, Shift, Alt, Super.
    void key(SDL_Scancode key, bool down);
    void text(std::string_view utf8);

    // Moves there, then a frame with the button down and one with it up.
    void click(ImVec2 position, const std::function<void()>& draw, ImGuiMouseButton button = ImGuiMouseButton_Left);
    // A frame with the key down, then one with it up.
    void press(SDL_Scancode key, const std::function<void()>& draw);

    // What the last frame drew.
    const ImDrawData& draw_data() const;
    std::vector<DrawnText> texts() const;
    // The first run that contains `needle`.
    std::optional<DrawnText> find_text(std::string_view needle) const;
    // The first run that is exactly `text`.
    std::optional<DrawnText> find_exact(std::string_view text) const;
    // The colour of the topmost solid fill covering `point`, text excluded.
    std::optional<ImU32> fill_colour_at(ImVec2 point) const;
    // Where the topmost open pop-up (menu, drop-down) was shown, if it was.
    std::optional<ImRect> popup_rect() const;
    // How far the colour at `point` reaches left, right, up and down (in
    // half points): the extent of a box or frame painted there.
    ImRect fill_extent(ImVec2 point) const;

private:
    class Current;  // makes this context current for a scope

    ImGuiContext* context_ = nullptr;
    RecordingTextures own_textures_;
    RecordingTextures* textures_;
    double frame_seconds_;
    double pending_seconds_ = 0.0;
    bool drawn_ = false;
};

}  // namespace skelvane::ui::testing
