#pragma once
// The tiles layout of the files tab: a wrapping grid of icons with names,
// sized by one scale the user zooms.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "config/settings.hpp"
#include "ui/fonts/font_selection.hpp"
#include "ui/sftp_view/main_view.hpp"

namespace skelvane::ui {

inline constexpr float kTileScaleMin = 0.6f;
inline constexpr float kTileScaleMax = 3.0f;
inline constexpr float kTileZoomStep = 1.15f;

// Points, for tile scale s.
struct TileMetrics {
    float width;      // 112 s
    float height;     // 100 s
    float gap;        // 8 √s
    float thumb_w;    // 96 s
    float thumb_h;    // 58 s
    float icon;       // 58 s
    float name_size;  // 12.5 √s within 11 … 17
};
TileMetrics tile_metrics(float scale);
float clamp_tile_scale(float scale);
// At least one.
std::size_t tile_columns(float available_width, const TileMetrics& m);

// The zoom keys (Ctrl with +, =, - or 0) and Ctrl+wheel over `area`, while
// no field has the keyboard focus: the new scale.
float apply_tile_zoom(float scale, const ImRect& area);

// A name in at most two lines of `max_width`, broken anywhere, the second
// ending in "…" when the name does not fit.
std::pair<std::string, std::string> tile_name_lines(FontSelection font, std::string_view name, float max_width);

// Draws the tiles in sight; those of images show their thumbnails, asked
// for through `thumbnails` while the tile is in sight.
void tile_grid(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, const config::Settings& settings,
               Modifiers modifiers, FrameActions& actions, const ThumbnailLoader& thumbnails);

// The size of a thumbnail of `texture_size` in a box of `box`: fitted,
// small pictures enlarged.
ImVec2 thumbnail_size(ImVec2 texture_size, ImVec2 box);

// The room the tile-size control takes at the right end of its row, with
// the gap before it.
float tile_size_control_width();
// The slider and percentage of the status line.
void tile_size_control(config::Settings& settings);

}  // namespace skelvane::ui
