#pragma once
// The application's icon: a 256 x 256 PNG built into the program, shown as
// the windows' icon and, as a texture, inside the interface.
#include <optional>
#include <string_view>

#include <imgui.h>

#include "core/error.hpp"
#include "ui/images/surface.hpp"
#include "ui/platform/texture_store.hpp"
#include "ui/widgets/response.hpp"

namespace skelvane::ui {

std::string_view app_icon_png();
// The icon's pixels at their own size.
Result<RgbaImage> decode_app_icon(std::string_view png);

// For the native windows; null when the PNG does not decode.
UniqueSurface app_icon_surface();

// The icon's texture of this run, cached in the store under "app-icon-texture".
std::optional<ImTextureID> load_app_icon(const TextureStore& store);
void store_app_icon(TextureStore& store, ImTextureID texture);
// The cached texture, else `png` decoded, uploaded (linear sampling, clamped
// edges, mipmaps) and cached. A PNG that does not decode leaves an empty
// texture cached for the rest of the run.
ImTextureID app_icon_texture_id(TextureStore& store, std::string_view png = app_icon_png());

// The icon as an image widget of exactly size x size points (the title bar
// draws it at 26, the empty home screen at 96).
Response app_icon_texture(float size);

}  // namespace skelvane::ui
