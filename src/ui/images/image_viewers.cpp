#include "ui/images/image_viewers.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "core/remote_path.hpp"
#include "format/value_format.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"

namespace skelvane::ui {

void open_image_entry(std::vector<ImageViewer>& viewers, const std::string& path, const ImageLoader& load) {
    for (ImageViewer& viewer : viewers) {
        if (viewer.path == path) {
            viewer.open = true;
            return;
        }
    }
    if (load) load(path);
}

void open_image_viewer(std::vector<ImageViewer>& viewers, std::uint64_t& next_local_id, const std::string& path,
                       const images::DecodedImage& image, std::uint64_t bytes) {
    ImageViewer viewer;
    viewer.image = Texture::upload(image.pixels, TextureOptions{.linear = true});
    viewer.width = image.width;
    viewer.height = image.height;
    viewer.bytes = bytes;
    viewer.path = path;
    viewer.id = ++next_local_id;
    viewers.push_back(std::move(viewer));
}

float viewer_scale(ImVec2 texture, ImVec2 space) {
    float scale = 1.0f;
    const float by_width = space.x / texture.x;
    const float by_height = space.y / texture.y;
    if (std::isfinite(by_width)) scale = by_width;
    if (std::isfinite(by_height)) scale = std::isfinite(by_width) ? std::min(by_width, by_height) : by_height;
    if (std::isnan(scale)) scale = 1.0f;
    return std::clamp(scale, 0.01f, 1.0f);
}

namespace {

void viewer_contents(const ImageViewer& viewer) {
    ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(ui_palette().text_muted));
    ImGui::TextUnformatted(
        fmt::format("{} × {} px · {}", viewer.width, viewer.height, format::format_size(viewer.bytes)).c_str());
    ImGui::PopStyleColor();
    if (!viewer.image) return;
    const ImVec2 texture{static_cast<float>(viewer.image.width()), static_cast<float>(viewer.image.height())};
    const ImVec2 space = ImGui::GetContentRegionAvail();
    const float scale = viewer_scale(texture, space);
    const ImVec2 size{texture.x * scale, texture.y * scale};
    // Whole points, so that a picture at its texture size is not blurred
    // across pixel boundaries.
    const ImVec2 at = ImGui::GetCursorPos();
    ImGui::SetCursorPos({std::floor(at.x + std::max(0.0f, (space.x - size.x) * 0.5f)),
                         std::floor(at.y + std::max(0.0f, (space.y - size.y) * 0.5f))});
    ImGui::Image(viewer.image.id(), size);
}

}  // namespace

void show_image_viewers(std::vector<ImageViewer>& viewers, std::uint64_t session_id, std::string_view host,
                        ImVec2 centre) {
    for (ImageViewer& viewer : viewers) {
        const std::string title = fmt::format("{} — {}###image-viewer-{}-{}", remote_file_name(viewer.path),
                                              host, session_id, viewer.id);
        ImGui::SetNextWindowSize(VIEWER_WINDOW_SIZE, ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowPos(centre, ImGuiCond_FirstUseEver, {0.5f, 0.5f});
        if (ImGui::Begin(title.c_str(), &viewer.open, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings))
            viewer_contents(viewer);
        ImGui::End();
    }
    std::erase_if(viewers, [](const ImageViewer& viewer) { return !viewer.open; });
}

}  // namespace skelvane::ui
