/*
 * Serves the embedded icon in two forms: a surface decoded anew on each call, and a texture
 * decoded once and then found by name in the texture store. The widget asks for the texture only
 * when visible, so the first visible draw pays for decoding and uploading.
 */
#include "ui/images/app_icon.hpp"

#include "embedded/images.hpp"
#include "images/decode.hpp"

namespace skelvane::ui {
namespace {

constexpr std::string_view CACHE_NAME = "app-icon-texture";

}  // namespace

// The icon must stay the first entry of the embedded images.
std::string_view app_icon_png() { return embedded::images()[0].bytes; }

Result<RgbaImage> decode_app_icon(std::string_view png) {
    auto image = images::decode_image(png, images::VIEWER_MAX_SIDE);
    if (!image) return std::unexpected(std::move(image.error()));
    return std::move(image->pixels);
}

UniqueSurface app_icon_surface() {
    auto image = decode_app_icon(app_icon_png());
    return image ? surface_of(*image) : nullptr;
}

std::optional<ImTextureID> load_app_icon(const TextureStore& store) { return store.named(CACHE_NAME); }

void store_app_icon(TextureStore& store, ImTextureID texture) { store.keep_named(std::string(CACHE_NAME), texture); }

ImTextureID app_icon_texture_id(TextureStore& store, std::string_view png) {
    if (auto cached = load_app_icon(store)) return *cached;
    // A failed decode becomes an empty image, so the broken PNG is not decoded again every frame.
    RgbaImage image = decode_app_icon(png).value_or(RgbaImage{});
    ImTextureID texture = store.upload(image, TextureOptions{.linear = true, .mipmaps = true, .clamp_edges = true});
    store_app_icon(store, texture);
    return texture;
}

Response app_icon_texture(float size) {
    // Space is taken even without a store, so the layout does not shift.
    Response response = allocate(ImGui::GetID("app-icon"), ImVec2(size, size), Sense::Hover);
    TextureStore* store = texture_store();
    if (store && response.visible)
        ImGui::GetWindowDrawList()->AddImage(app_icon_texture_id(*store), response.rect.Min, response.rect.Max);
    return response;
}

}  // namespace skelvane::ui
