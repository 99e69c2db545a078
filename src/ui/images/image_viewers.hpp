#pragma once
// Floating windows that show remote images, each fitted to its window and
// never drawn larger than one texture pixel per point.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "images/decode.hpp"
#include "ui/images/texture.hpp"

namespace skelvane::ui {

inline const ImVec2 VIEWER_WINDOW_SIZE{720.0f, 520.0f};

struct ImageViewer {
    Texture image;
    // The picture's own size, before it was scaled down to fit a texture.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t bytes = 0;  // of the file
    std::string path;
    std::uint64_t id = 0;
    bool open = true;
};

// Starts loading an image for a viewer; absent without an SFTP connection.
using ImageLoader = std::function<void(const std::string& path)>;

// An image already open in a viewer is only shown again; otherwise its
// load starts.
void open_image_entry(std::vector<ImageViewer>& viewers, const std::string& path, const ImageLoader& load);

// A loaded image becomes a viewer; `next_local_id` is the session's counter.
void open_image_viewer(std::vector<ImageViewer>& viewers, std::uint64_t& next_local_id, const std::string& path,
                       const images::DecodedImage& image, std::uint64_t bytes);

// The factor a texture is drawn at in `space`: it fits, and never enlarges.
float viewer_scale(ImVec2 texture, ImVec2 space);

// Every frame: one window per viewer, titled "{file} — {host}"; the closed
// ones are dropped. `centre`: where new windows first appear.
void show_image_viewers(std::vector<ImageViewer>& viewers, std::uint64_t session_id, std::string_view host,
                        ImVec2 centre);

}  // namespace skelvane::ui
