#pragma once
// A texture that goes back to its store when it is let go.
#include <imgui.h>

#include <string_view>
#include <utility>

#include "images/rgba_image.hpp"
#include "ui/platform/texture_store.hpp"

namespace skelvane::ui {

class Texture {
public:
    Texture() = default;
    // Uploads through the current toolkit context's store; empty when the
    // context has none or the image is empty.
    static Texture upload(const images::RgbaImage& image, const TextureOptions& options = {});

    Texture(Texture&& other) noexcept
        : store_(std::exchange(other.store_, nullptr)),
          id_(std::exchange(other.id_, ImTextureID{})),
          width_(other.width_),
          height_(other.height_) {}
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture() { reset(); }

    void reset();
    explicit operator bool() const { return store_ != nullptr; }
    ImTextureID id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    TextureStore* store_ = nullptr;
    ImTextureID id_{};
    int width_ = 0;
    int height_ = 0;
};

}  // namespace skelvane::ui
