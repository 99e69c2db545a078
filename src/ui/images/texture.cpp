#include "ui/images/texture.hpp"

namespace skelvane::ui {

Texture Texture::upload(const images::RgbaImage& image, const TextureOptions& options) {
    Texture texture;
    TextureStore* store = texture_store();
    if (!store || image.width <= 0 || image.height <= 0) return texture;
    texture.id_ = store->upload(image, options);
    texture.store_ = store;
    texture.width_ = image.width;
    texture.height_ = image.height;
    return texture;
}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        reset();
        store_ = std::exchange(other.store_, nullptr);
        id_ = std::exchange(other.id_, ImTextureID{});
        width_ = other.width_;
        height_ = other.height_;
    }
    return *this;
}

void Texture::reset() {
    if (store_) std::exchange(store_, nullptr)->release(id_);
    id_ = {};
}

}  // namespace skelvane::ui
