#pragma once
// Files that other programs drop onto the window: uploaded into the folder
// the files tab shows, unless they are this view's own drag copies coming
// back.
#include <filesystem>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "ui/sftp_view/files_view_state.hpp"
#include "ui/sftp_view/files_window.hpp"

namespace skelvane::ui {

// `path` lies inside `folder`: the folder's components (both taken
// lexically normal) begin the path's.
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

// The dropped paths to upload, in order: local paths outside every staging
// folder of the view.
std::vector<std::filesystem::path> drops_to_upload(const std::vector<std::string>& dropped,
                                                   const std::vector<std::filesystem::path>& staging_dirs);

// The files dropped onto the window in this frame go into the current
// folder, a row and a task each.
void accept_drops(FilesViewState& view, const FilesWindow* window, const FilesTasks& tasks);

// While another program's drag hovers over the window: the outline of
// `area`, the place that takes its files.
void drop_outline(const FilesWindow* window, const ImRect& area);

}  // namespace skelvane::ui
