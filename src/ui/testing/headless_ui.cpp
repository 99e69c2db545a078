/*
 * Runs toolkit frames without a window and reads back what they drew. Input methods write into the
 * context's IO state, frame() turns that state into draw data, and the readers decode its
 * vertices, so they need at least one frame first. Text is recovered by matching the texture
 * corners of quads against the font atlas or the terminal's glyph cache, and fills by testing the
 * triangles that sample the atlas's white pixel. The toolkit works on one global current context,
 * so code here switches to its own and puts the earlier one back, which lets several drivers live
 * side by side.
 */
#include "ui/testing/headless_ui.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include <imgui_internal.h>

#include "ui/platform/ui_context.hpp"
#include "ui/terminal_glyphs/glyph_cache.hpp"

namespace skelvane::ui::testing {
namespace {

// Both pointers lead into the atlas, so an entry is good only until the fonts are rebuilt.
struct GlyphRef {
    const ImFont* font;
    const ImFontGlyph* glyph;
};

// Packs the exact bits of both floats, u in the high half: (0.5, 0.25) gives 0x3F0000003E800000.
// No tolerance is needed, since the toolkit copies a glyph's corners into the vertices unchanged.
std::uint64_t uv_key(ImVec2 uv) {
    return (std::uint64_t{std::bit_cast<std::uint32_t>(uv.x)} << 32) | std::bit_cast<std::uint32_t>(uv.y);
}

// Every visible glyph of the atlas by the top-left corner of its texture box,
// which no other glyph shares.
std::unordered_map<std::uint64_t, GlyphRef> glyphs_by_uv(const ImFontAtlas& atlas) {
    std::unordered_map<std::uint64_t, GlyphRef> index;
    // Glyphs without pixels, such as the space, draw no quad and are left out; drawn_texts()
    // restores spaces from the gaps.
    for (const ImFont* font : atlas.Fonts)
        for (const ImFontGlyph& glyph : font->Glyphs)
            if (glyph.Visible) index.emplace(uv_key({glyph.U0, glyph.V0}), GlyphRef{font, &glyph});
    return index;
}

// Five bytes hold the longest UTF-8 sequence, four bytes, and the terminating zero that the append
// relies on.
void append_utf8(std::string& out, unsigned int codepoint) {
    char buffer[5] = {};
    ImTextCharToUtf8(buffer, codepoint);
    out += buffer;
}

bool same_uv(ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; }

// Twice the signed area of the triangle a, b, p: its sign tells the side of the line ab that p is
// on, and 0 means on the line. For a (0,0), b (4,0), p (0,3) it is 4 * 3 - 0 = 12.
float edge(ImVec2 a, ImVec2 b, ImVec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Accepts either winding, because only mixed signs mean outside. A point on an edge gives 0, which
// is neither sign, and counts as inside.
bool inside_triangle(ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 p) {
    if (edge(a, b, c) == 0) return false;  // a zero-area triangle covers nothing
    float d1 = edge(a, b, p), d2 = edge(b, c, p), d3 = edge(c, a, p);
    bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// The vertices of a draw list that its commands draw with `texture`.
std::vector<bool> vertices_of_texture(const ImDrawList& list, ImTextureID texture) {
    std::vector<bool> marked(static_cast<std::size_t>(list.VtxBuffer.Size), false);
    // Without this, a null texture would match commands that have no texture set.
    if (!texture) return marked;
    for (const ImDrawCmd& command : list.CmdBuffer) {
        if (command.UserCallback || command.GetTexID() != texture) continue;
        // Indices count from the command's vertex offset: with an offset of 100, index 3 marks
        // vertex 103.
        for (unsigned int k = 0; k < command.ElemCount; ++k)
            marked[command.VtxOffset + list.IdxBuffer[static_cast<int>(command.IdxOffset + k)]] = true;
    }
    return marked;
}

}  // namespace

// Restores whatever was current before, even null, so scopes may nest as long as they end in
// reverse order.
class HeadlessUi::Current {
public:
    explicit Current(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~Current() { ImGui::SetCurrentContext(previous_); }

private:
    ImGuiContext* previous_;
};

// One static library serves every caller, so the returned reference is the same object whatever
// the language, and asking for another language affects the contexts that already use its atlas.
FontLibrary& test_fonts(i18n::Language language) {
    static FontLibrary fonts;
    if (auto built = fonts.setup(language); !built) IM_ASSERT(false && "test fonts do not build");
    fonts.finish();  // tests see the complete set at once
    return fonts;
}

ImTextureID RecordingTextures::upload(const RgbaImage& image, const TextureOptions& options) {
    uploads_.push_back({image.width, image.height, options});
    ++live_;
    // The id is the count after the push: the first upload gets 1, never the null texture. Records
    // are not removed on release, so ids do not repeat.
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(uploads_.size()));
}

// The id is ignored, so callers must release each upload exactly once for the count to be right.
void RecordingTextures::release(ImTextureID) { --live_; }

HeadlessUi::HeadlessUi(HeadlessOptions options)
    : textures_(options.textures ? options.textures : &own_textures_), frame_seconds_(options.frame_seconds) {
    // Remembered so that creating a driver while another context is in use leaves that one
    // current.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = create_ui_context(test_fonts(options.language).atlas());
    ImGuiIO& io = ImGui::GetIO();
    set_texture_store(io, textures_);
    set_frame_geometry(io, options.display_size, options.display_size, 1.0f);
    // The toolkit's value for "no mouse": nothing is hovered until the first mouse_move().
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    ImGui::SetCurrentContext(previous);
}

HeadlessUi::~HeadlessUi() { ImGui::DestroyContext(context_); }

// The reference outlives the scope object because the IO state belongs to the context, whichever
// one is current.
ImGuiIO& HeadlessUi::io() {
    Current current(context_);
    return ImGui::GetIO();
}

void HeadlessUi::frame(const std::function<void()>& draw) {
    Current current(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Must be set before NewFrame, which reads it. After advance(0.5) at the default step the
    // frame lasts about 0.517 seconds; the extra time is then cleared so that it counts once.
    io.DeltaTime = static_cast<float>(frame_seconds_ + pending_seconds_);
    pending_seconds_ = 0.0;
    ImGui::NewFrame();
    if (draw) draw();
    ImGui::Render();
    drawn_ = true;
}

void HeadlessUi::frames(int count, const std::function<void()>& draw) {
    for (int i = 0; i < count; ++i) frame(draw);
}

// Calls add up until the next frame takes the sum.
void HeadlessUi::advance(double seconds) { pending_seconds_ += seconds; }

double HeadlessUi::time() const {
    Current current(context_);
    return ImGui::GetTime();
}

void HeadlessUi::mouse_move(ImVec2 position) { io().MousePos = position; }

void HeadlessUi::mouse_leave() { io().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); }

// The button stays down through later frames until it is set up again.
void HeadlessUi::mouse_button(ImGuiMouseButton button, bool down) { io().MouseDown[button] = down; }

// Adds to the wheel, so several calls before a frame combine; the toolkit clears it when the frame
// ends.
void HeadlessUi::wheel(float vertical, float horizontal) {
    io().MouseWheel += vertical;
    io().MouseWheelH += horizontal;
}

void HeadlessUi::key(SDL_Scancode key, bool down) {
    ImGuiIO& state = io();
    state.KeysDown[key] = down;
    // A modifier follows both of its keys: letting go of left Ctrl while right Ctrl is down keeps
    // KeyCtrl set.
    auto held = [&](SDL_Scancode left, SDL_Scancode right) { return state.KeysDown[left] || state.KeysDown[right]; };
    state.KeyCtrl = held(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    state.KeyShift = held(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
    state.KeyAlt = held(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    state.KeySuper = held(SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI);
}

// The copy supplies the terminating zero, which a string_view need not have.
void HeadlessUi::text(std::string_view utf8) { io().AddInputCharactersUTF8(std::string(utf8).c_str()); }

// The toolkit finds presses and releases by comparing with the previous frame, so each state needs
// a frame of its own; down and up before a single frame would go unnoticed.
void HeadlessUi::click(ImVec2 position, const std::function<void()>& draw, ImGuiMouseButton button) {
    mouse_move(position);
    mouse_button(button, true);
    frame(draw);
    mouse_button(button, false);
    frame(draw);
}

void HeadlessUi::press(SDL_Scancode scancode, const std::function<void()>& draw) {
    key(scancode, true);
    frame(draw);
    key(scancode, false);
    frame(draw);
}

// The data belongs to the context and the next frame overwrites it, so don't keep the reference
// across frames.
const ImDrawData& HeadlessUi::draw_data() const {
    Current current(context_);
    IM_ASSERT(drawn_ && "no frame drawn yet");
    return *ImGui::GetDrawData();
}

std::vector<DrawnText> HeadlessUi::texts() const {
    // Called for its check that a frame exists, since drawn_texts() dereferences the draw data
    // directly.
    draw_data();
    return drawn_texts(*context_);
}

// Walks each draw list's vertices in drawing order and joins neighbouring glyph quads into runs.
// The pen, the x where a glyph's advance starts, decides whether a glyph continues the run,
// follows a gap or opens a new one. Runs never cross draw lists.
std::vector<DrawnText> drawn_texts(ImGuiContext& context) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImDrawData& data = *ImGui::GetDrawData();
    const auto index = glyphs_by_uv(*ImGui::GetIO().Fonts);
    const float global_scale = ImGui::GetIO().FontGlobalScale;
    std::vector<DrawnText> runs;

    const GlyphCache& terminal = terminal_glyph_cache();
    for (int list = 0; list < data.CmdListsCount; ++list) {
        const ImVector<ImDrawVert>& vertices = data.CmdLists[list]->VtxBuffer;
        // Texture coordinates mean something only within their own texture, so this decides which
        // of the two lookups a vertex gets.
        const std::vector<bool> terminal_vertices = vertices_of_texture(*data.CmdLists[list], terminal.texture());
        bool open = false;  // the last run can take the next glyph
        float expected_pen = 0.0f, run_line_top = 0.0f, scale = 0.0f, last_pen = 0.0f;
        // A glyph quad is four vertices, with the top left first and the bottom right third. After
        // a match the loop skips all four; otherwise it moves by one, because other shapes have
        // any number of vertices and the next quad may start anywhere.
        for (int i = 0; i + 3 < vertices.Size;) {
            if (terminal_vertices[static_cast<std::size_t>(i)]) {
                // The terminal's glyphs: a run is made of cells, from the
                // first cell's top left to the last cell's bottom right.
                const ImDrawVert& top_left = vertices[i];
                const ImDrawVert& bottom_right = vertices[i + 2];
                auto glyph = terminal.describe(terminal.texture(), top_left.uv);
                // Both corners must match: a quad that shows only part of a glyph is not decoded,
                // and it closes the run.
                if (!glyph || !same_uv(bottom_right.uv, glyph->placed.uv1)) {
                    open = false;
                    ++i;
                    continue;
                }
                // Bitmap pixels to points: a 12 pixel bitmap drawn 6 points wide gives 0.5, and
                // with a left offset of 2 the cell starts 1 point left of the quad.
                const float glyph_scale = (bottom_right.pos.x - top_left.pos.x) / glyph->placed.width;
                const float pen = top_left.pos.x - glyph->placed.left * glyph_scale;
                const float top = top_left.pos.y - glyph->placed.top * glyph_scale;
                const float space = glyph->cell_width * glyph_scale;
                const float gap = pen - expected_pen;
                const bool same_line = open && runs.back().font == nullptr && runs.back().colour == top_left.col &&
                                       std::fabs(top - run_line_top) < 0.5f;
                // Compared with the last cell's start, not its end, and tested before the gap,
                // which would be about a whole cell negative and start a new run.
                if (same_line && std::fabs(pen - last_pen) < 0.5f) {
                    append_utf8(runs.back().text, glyph->codepoint);  // a mark on the last cell
                    i += 4;
                    continue;
                }
                const ImVec2 cell_min(pen, top);
                const ImVec2 cell_max(pen + glyph->advance * glyph_scale, top + glyph->cell_height * glyph_scale);
                // Half a point of overlap is allowed for rounding. With cells 8 points wide, a gap
                // of 16 becomes two spaces and a gap of 64 starts a new run.
                if (!(same_line && gap > -0.5f && gap < 8 * space)) {
                    const float ascent = glyph->ascent * glyph_scale, height = glyph->cell_height * glyph_scale;
                    runs.push_back({"", cell_min, cell_max, top_left.col, nullptr, height, top + ascent, ascent, height});
                } else {
                    for (int n = static_cast<int>(std::lround(gap / space)); n > 0; --n) runs.back().text += ' ';
                }
                DrawnText& run = runs.back();
                append_utf8(run.text, glyph->codepoint);
                run.max = ImVec2(std::max(run.max.x, cell_max.x), std::max(run.max.y, cell_max.y));
                open = true;
                expected_pen = cell_max.x;
                last_pen = pen;
                run_line_top = top;
                i += 4;
                continue;
            }
            // From here on the vertex is looked up in the font atlas, again by both corners.
            auto found = index.find(uv_key(vertices[i].uv));
            if (found == index.end() ||
                !same_uv(vertices[i + 2].uv, {found->second.glyph->U1, found->second.glyph->V1})) {
                open = false;
                ++i;
                continue;
            }
            const auto [font, glyph] = found->second;
            const ImDrawVert& top_left = vertices[i];
            const ImDrawVert& bottom_right = vertices[i + 2];
            // X0 to X1 is the glyph's box at the font's own size, so the ratio is the scale it was
            // drawn at. The box starts X0 after the pen, which the next line takes back.
            float glyph_scale = (bottom_right.pos.x - top_left.pos.x) / (glyph->X1 - glyph->X0);
            float pen = top_left.pos.x - glyph->X0 * glyph_scale;
            // Glyph offsets are measured from the top of the line.
            float line_top = top_left.pos.y - glyph->Y0 * glyph_scale;
            float space = font->GetCharAdvance(' ') * glyph_scale;
            float gap = pen - expected_pen;
            // Colour, font, scale and line must agree, with small tolerances for float error. The
            // gap is measured from the previous glyph's advance, not its box, so ordinary letter
            // spacing comes out near 0.
            bool continues = open && runs.back().font == font && runs.back().colour == top_left.col &&
                             std::fabs(glyph_scale - scale) < 0.01f && std::fabs(line_top - run_line_top) < 0.5f &&
                             gap > -0.5f && gap < 8 * space;
            if (!continues) {
                runs.push_back({"", top_left.pos, bottom_right.pos, top_left.col, font,
                                font->FontSize * glyph_scale * global_scale, line_top + font->Ascent * glyph_scale,
                                font->Ascent * glyph_scale, font->FontSize * glyph_scale});
            } else if (space > 0) {
                // With a space of 4 points, a gap of 8.2 rounds to two spaces; kerning and
                // rounding errors give none. The check above keeps a font without a space advance
                // from dividing by zero.
                for (int n = static_cast<int>(std::lround(gap / space)); n > 0; --n) runs.back().text += ' ';
            }
            DrawnText& run = runs.back();
            append_utf8(run.text, glyph->Codepoint);
            run.max = ImVec2(std::max(run.max.x, bottom_right.pos.x), std::max(run.max.y, bottom_right.pos.y));
            // A later glyph can be taller than the first, as in "aT", so the top has to move up
            // too.
            run.min.y = std::min(run.min.y, top_left.pos.y);
            open = true;
            expected_pen = pen + glyph->AdvanceX * glyph_scale;
            run_line_top = line_top;
            scale = glyph_scale;
            i += 4;
        }
    }
    ImGui::SetCurrentContext(previous);
    return runs;
}

// Searches run by run in drawing order, so a needle split over two runs is not found. An empty
// needle matches the first run.
std::optional<DrawnText> HeadlessUi::find_text(std::string_view needle) const {
    for (DrawnText& run : texts())
        if (run.text.find(needle) != std::string::npos) return std::move(run);
    return std::nullopt;
}

std::optional<DrawnText> HeadlessUi::find_exact(std::string_view text) const {
    for (DrawnText& run : texts())
        if (run.text == text) return std::move(run);
    return std::nullopt;
}

std::optional<ImU32> HeadlessUi::fill_colour_at(ImVec2 point) const {
    const ImDrawData& data = draw_data();
    Current current(context_);
    // The toolkit paints plain shapes with this one texel, which is how fills are told from glyphs
    // and images.
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::optional<ImU32> colour;
    for (int list = 0; list < data.CmdListsCount; ++list) {
        const ImDrawList& draw_list = *data.CmdLists[list];
        for (const ImDrawCmd& command : draw_list.CmdBuffer) {
            if (command.UserCallback) continue;
            const ImVec4& clip = command.ClipRect;
            // The clip rectangle includes its left and top edges and excludes its right and bottom
            // ones.
            if (point.x < clip.x || point.y < clip.y || point.x >= clip.z || point.y >= clip.w) continue;
            for (unsigned int t = 0; t + 2 < command.ElemCount; t += 3) {
                const ImDrawVert* v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = &draw_list.VtxBuffer[static_cast<int>(
                        command.VtxOffset + draw_list.IdxBuffer[static_cast<int>(command.IdxOffset + t + k)])];
                // Equal corner colours also shut out gradients and the fading fringe of smoothed
                // edges.
                bool solid = same_uv(v[0]->uv, white) && same_uv(v[1]->uv, white) && same_uv(v[2]->uv, white) &&
                             v[0]->col == v[1]->col && v[1]->col == v[2]->col;
                // Later triangles lie on top, so the search runs to the end and the last hit wins.
                // The colour is returned as stored, without blending a translucent fill over what
                // is below.
                if (solid && inside_triangle(v[0]->pos, v[1]->pos, v[2]->pos, point)) colour = v[0]->col;
            }
        }
    }
    return colour;
}

std::optional<ImRect> HeadlessUi::popup_rect() const {
    draw_data();
    const ImGuiContext& g = *context_;
    if (g.OpenPopupStack.empty()) return std::nullopt;
    const ImGuiWindow* window = g.OpenPopupStack.back().Window;
    // An open pop-up may have no window yet, may not have been submitted in the last frame, or may
    // be hidden while it is being measured; none of these was shown.
    if (!window || !window->Active || window->Hidden) return std::nullopt;
    return window->Rect();
}

// Probes only along the horizontal and vertical lines through the point, stopping at the first
// other colour or the display's edge. Steps count from the point: a box from 10 to 20 probed at
// 15.25 gives 10.25 to 19.75. With no fill at the point, it measures how far the absence of fill
// reaches. Each probe scans the whole draw data again.
ImRect HeadlessUi::fill_extent(ImVec2 point) const {
    const std::optional<ImU32> colour = fill_colour_at(point);
    const ImVec2 size = draw_data().DisplaySize;
    constexpr float STEP = 0.5f;
    ImRect extent(point, point);
    while (extent.Min.x - STEP >= 0 && fill_colour_at({extent.Min.x - STEP, point.y}) == colour) extent.Min.x -= STEP;
    while (extent.Max.x + STEP < size.x && fill_colour_at({extent.Max.x + STEP, point.y}) == colour)
        extent.Max.x += STEP;
    while (extent.Min.y - STEP >= 0 && fill_colour_at({point.x, extent.Min.y - STEP}) == colour) extent.Min.y -= STEP;
    while (extent.Max.y + STEP < size.y && fill_colour_at({point.x, extent.Max.y + STEP}) == colour)
        extent.Max.y += STEP;
    return extent;
}

}  // namespace skelvane::ui::testing
