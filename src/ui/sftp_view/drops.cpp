/*
 * Turns the paths dropped in a frame into uploads to the current folder and outlines the area that
 * takes them. Relative paths are left out, and so is whatever lies in one of the view's staging
 * folders. Without that second test, a drag out of the window released over the window itself
 * would upload its own copies.
 */
#include "ui/sftp_view/drops.hpp"

#include <algorithm>

#include "ui/sftp_view/transfers.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"

namespace skelvane::ui {

bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path inner = path.lexically_normal();
    std::filesystem::path outer = folder.lexically_normal();
    // "/a/b/" names the folder "/a/b": its empty last component is no name.
    if (!outer.has_filename() && outer.has_parent_path() && outer != outer.root_path()) outer = outer.parent_path();
    // Compares whole components, not characters: "/tmp/clip2/x" is not inside "/tmp/clip", while
    // "/tmp/clip/x" is. A folder counts as inside itself.
    auto [outer_end, inner_at] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outer_end == outer.end();
}

std::vector<std::filesystem::path> drops_to_upload(const std::vector<std::string>& dropped,
                                                   const std::vector<std::filesystem::path>& staging_dirs) {
    std::vector<std::filesystem::path> kept;
    for (const auto& file : dropped) {
        std::filesystem::path path(file);
        if (!path.is_absolute()) continue;
        if (std::ranges::any_of(staging_dirs, [&](const auto& folder) { return lies_inside(path, folder); })) continue;
        kept.push_back(std::move(path));
    }
    return kept;
}

void accept_drops(FilesViewState& view, const FilesWindow* window, const FilesTasks& tasks) {
    if (!window || window->dropped.empty()) return;
    auto paths = drops_to_upload(window->dropped, view.staging_dirs);
    if (!paths.empty()) upload_files(view, std::move(paths), view.current_dir, tasks);
}

void drop_outline(const FilesWindow* window, const ImRect& area) {
    if (!window || !window->drop_hovering) return;
    // Drawn on the foreground list to stay above the windows, and inset by 2 so that the stroke, 2
    // wide, keeps within the area.
    ImGui::GetForegroundDrawList()->AddRect(ImVec2(area.Min.x + 2.0f, area.Min.y + 2.0f),
                                            ImVec2(area.Max.x - 2.0f, area.Max.y - 2.0f), im_color(ui_palette().accent),
                                            6.0f, 0, 2.0f);
}

}  // namespace skelvane::ui
