#pragma once
// Draws the toolkit's draw data with OpenGL 3.3 core. One renderer serves
// every window: they share one GL context, made current per window, so
// buffers, the shader and all textures exist once. The font texture belongs
// to the renderer and is replaced only when the font atlas is rebuilt;
// closing a window never touches it.
#include <cstdint>
#include <memory>

#include <imgui.h>

#include "core/error.hpp"
#include "ui/fonts/font_library.hpp"
#include "ui/platform/gl.hpp"
#include "ui/platform/texture_store.hpp"

namespace skelvane::ui {

class GlRenderer final : public TextureStore {
public:
    // Needs the GL context current.
    static Result<std::unique_ptr<GlRenderer>> create();
    ~GlRenderer() override;

    // Uploads the atlas as a single-channel texture when it was rebuilt since
    // the last call; the atlas's CPU copy of the pixels is freed afterwards.
    void sync_fonts(FontLibrary& fonts);
    void render(const ImDrawData& data, int framebuffer_width, int framebuffer_height);

    ImTextureID upload(const RgbaImage& image, const TextureOptions& options) override;
    void release(ImTextureID texture) override;
    void update_rows(ImTextureID texture, const RgbaImage& image, int first_row, int rows) override;

private:
    GlRenderer() = default;

    GLuint program_ = 0;
    GLint projection_location_ = -1;
    GLint texture_location_ = -1;
    GLuint vertex_array_ = 0;
    GLuint vertex_buffer_ = 0;
    GLuint index_buffer_ = 0;
    GLuint font_texture_ = 0;
    std::uint64_t font_generation_ = 0;
    GLint max_texture_size_ = 0;
};

// ImTextureID and GL texture names, both ways.
ImTextureID to_texture_id(GLuint texture);
GLuint to_gl_texture(ImTextureID texture);

}  // namespace skelvane::ui
