#include "ui/platform/gl_renderer.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/log.hpp"

namespace skelvane::ui {
namespace {

constexpr const char* VERTEX_SHADER = R"(#version 330 core
layout (location = 0) in vec2 position;
layout (location = 1) in vec2 uv;
layout (location = 2) in vec4 colour;
uniform mat4 projection;
out vec2 frag_uv;
out vec4 frag_colour;
void main() {
    frag_uv = uv;
    frag_colour = colour;
    gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

// Every texture is sampled as RGBA; the single-channel font texture is
// swizzled to (1, 1, 1, coverage).
constexpr const char* FRAGMENT_SHADER = R"(#version 330 core
in vec2 frag_uv;
in vec4 frag_colour;
uniform sampler2D sampled;
layout (location = 0) out vec4 out_colour;
void main() {
    out_colour = frag_colour * texture(sampled, frag_uv);
}
)";

Result<GLuint> compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    std::array<char, 1024> log{};
    glGetShaderInfoLog(shader, log.size(), nullptr, log.data());
    glDeleteShader(shader);
    return fail(std::string("shader: ") + log.data());
}

Result<GLuint> link_program() {
    auto vertex = compile(GL_VERTEX_SHADER, VERTEX_SHADER);
    if (!vertex) return std::unexpected(vertex.error());
    auto fragment = compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
    if (!fragment) {
        glDeleteShader(*vertex);
        return std::unexpected(fragment.error());
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, *vertex);
    glAttachShader(program, *fragment);
    glLinkProgram(program);
    glDeleteShader(*vertex);
    glDeleteShader(*fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return program;
    std::array<char, 1024> log{};
    glGetProgramInfoLog(program, log.size(), nullptr, log.data());
    glDeleteProgram(program);
    return fail(std::string("shader program: ") + log.data());
}

void set_sampling(const TextureOptions& options) {
    GLint magnify = options.linear ? GL_LINEAR : GL_NEAREST;
    GLint minify = magnify;
    if (options.mipmaps) minify = options.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    GLint wrap = options.clamp_edges ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace

ImTextureID to_texture_id(GLuint texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}
GLuint to_gl_texture(ImTextureID texture) { return static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture)); }

Result<std::unique_ptr<GlRenderer>> GlRenderer::create() {
    std::unique_ptr<GlRenderer> renderer(new GlRenderer());
    auto program = link_program();
    if (!program) return std::unexpected(program.error());
    renderer->program_ = *program;
    renderer->projection_location_ = glGetUniformLocation(*program, "projection");
    renderer->texture_location_ = glGetUniformLocation(*program, "sampled");
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &renderer->max_texture_size_);

    glGenVertexArrays(1, &renderer->vertex_array_);
    glGenBuffers(1, &renderer->vertex_buffer_);
    glGenBuffers(1, &renderer->index_buffer_);
    glBindVertexArray(renderer->vertex_array_);
    glBindBuffer(GL_ARRAY_BUFFER, renderer->vertex_buffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, renderer->index_buffer_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), offset(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), offset(offsetof(ImDrawVert, uv)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), offset(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
    return renderer;
}

GlRenderer::~GlRenderer() {
    if (font_texture_) glDeleteTextures(1, &font_texture_);
    glDeleteBuffers(1, &vertex_buffer_);
    glDeleteBuffers(1, &index_buffer_);
    glDeleteVertexArrays(1, &vertex_array_);
    glDeleteProgram(program_);
}

void GlRenderer::sync_fonts(FontLibrary& fonts) {
    if (fonts.generation() == font_generation_) return;
    ImFontAtlas& atlas = *fonts.atlas();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    if (width > max_texture_size_ || height > max_texture_size_)
        log::app()->error("font atlas {}x{} exceeds the GPU's texture limit {}", width, height, max_texture_size_);
    if (!font_texture_) glGenTextures(1, &font_texture_);
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    set_sampling({});
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    atlas.SetTexID(to_texture_id(font_texture_));
    atlas.ClearTexData();
    font_generation_ = fonts.generation();
}

ImTextureID GlRenderer::upload(const RgbaImage& image, const TextureOptions& options) {
    // An empty image becomes one transparent pixel: a texture without pixels
    // would sample as opaque black.
    static const std::uint8_t transparent[4] = {0, 0, 0, 0};
    bool empty = image.width <= 0 || image.height <= 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    set_sampling(options);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, empty ? 1 : image.width, empty ? 1 : image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, empty ? transparent : image.pixels.data());
    if (options.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return to_texture_id(texture);
}

void GlRenderer::update_rows(ImTextureID texture, const RgbaImage& image, int first_row, int rows) {
    if (rows <= 0 || first_row < 0 || first_row + rows > image.height) return;
    glBindTexture(GL_TEXTURE_2D, to_gl_texture(texture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first_row, image.width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.pixels.data() + static_cast<std::size_t>(first_row) * image.width * 4);
}

void GlRenderer::release(ImTextureID texture) {
    GLuint name = to_gl_texture(texture);
    if (name && name != font_texture_) glDeleteTextures(1, &name);
}

void GlRenderer::render(const ImDrawData& data, int framebuffer_width, int framebuffer_height) {
    if (framebuffer_width <= 0 || framebuffer_height <= 0) return;
    auto set_state = [&] {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_SCISSOR_TEST);
        glViewport(0, 0, framebuffer_width, framebuffer_height);
        const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
        const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
        const float projection[16] = {
            2.0f / (r - l),
            0.0f,
            0.0f,
            0.0f,  //
            0.0f,
            2.0f / (t - b),
            0.0f,
            0.0f,  //
            0.0f,
            0.0f,
            -1.0f,
            0.0f,  //
            (r + l) / (l - r),
            (t + b) / (b - t),
            0.0f,
            1.0f,
        };
        glUseProgram(program_);
        glUniform1i(texture_location_, 0);
        glUniformMatrix4fv(projection_location_, 1, GL_FALSE, projection);
        glBindVertexArray(vertex_array_);
        glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
        glActiveTexture(GL_TEXTURE0);
    };
    set_state();

    const ImVec2 origin = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const GLenum index_type = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
                     list.VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.IdxBuffer.Size) * sizeof(ImDrawIdx),
                     list.IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback) {
                if (command.UserCallback == ImDrawCallback_ResetRenderState)
                    set_state();
                else
                    command.UserCallback(&list, &command);
                continue;
            }
            ImVec2 clip_min((command.ClipRect.x - origin.x) * scale.x, (command.ClipRect.y - origin.y) * scale.y);
            ImVec2 clip_max((command.ClipRect.z - origin.x) * scale.x, (command.ClipRect.w - origin.y) * scale.y);
            if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) continue;
            glScissor(static_cast<GLint>(clip_min.x), static_cast<GLint>(framebuffer_height - clip_max.y),
                      static_cast<GLsizei>(clip_max.x - clip_min.x), static_cast<GLsizei>(clip_max.y - clip_min.y));
            glBindTexture(GL_TEXTURE_2D, to_gl_texture(command.GetTexID()));
            glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), index_type,
                                     reinterpret_cast<const void*>(command.IdxOffset * sizeof(ImDrawIdx)),
                                     static_cast<GLint>(command.VtxOffset));
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace skelvane::ui
