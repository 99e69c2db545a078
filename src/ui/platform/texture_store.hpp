#pragma once
// Images as textures of the toolkit. A window's renderer keeps them; every
// toolkit context reaches the store through its io, so a widget can upload an
// image without knowing whether a GPU or the headless driver is behind it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "images/rgba_image.hpp"

namespace skelvane::ui {

struct TextureOptions {
    bool linear = true;    // sampling when magnified and minified
    bool mipmaps = false;  // generated, sampled linearly
    bool clamp_edges = true;
};

using images::RgbaImage;

class TextureStore {
public:
    virtual ~TextureStore() = default;

    virtual ImTextureID upload(const RgbaImage& image, const TextureOptions& options) = 0;
    virtual void release(ImTextureID texture) = 0;
    // Replaces rows [first_row, first_row + rows) of a texture uploaded from
    // an image of the same size with those rows of `image`.
    virtual void update_rows(ImTextureID texture, const RgbaImage& image, int first_row, int rows) = 0;

    // Textures that live for the whole run, by name ("app-icon").
    std::optional<ImTextureID> named(std::string_view name) const;
    void keep_named(std::string name, ImTextureID texture);

private:
    std::map<std::string, ImTextureID, std::less<>> named_;
};

// The store of the current toolkit context, or null when it has none.
TextureStore* texture_store();
void set_texture_store(ImGuiIO& io, TextureStore* store);

}  // namespace skelvane::ui
