#pragma once
// The settings dialog over a working copy of the settings: language, colour
// theme, terminal font, interface scale, history, external editor,
// keepalive, copy-on-select and hidden files. The window's dialog host keeps
// the copy (and previews its theme, scale and language while it is open);
// Save applies it, Cancel drops it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/settings.hpp"

struct ImGuiContext;

namespace skelvane::ui::settings {

enum class SettingsDecision : std::uint8_t { Save, Cancel };

// The body of the dialog; "По умолчанию" resets the copy and stays open.
std::optional<SettingsDecision> settings_dialog_body(ImGuiContext& ctx, config::Settings& edit,
                                                     std::string_view system_locale, std::string_view config_dir);

// The modal "settings-dialog" for one frame; Escape or the backdrop cancel.
// Once a decision is made the installed-editor list is forgotten, so the
// next opening looks again.
std::optional<SettingsDecision> show_settings_dialog(ImGuiContext& ctx, config::Settings& edit,
                                                     std::string_view system_locale, std::string_view config_dir);

}  // namespace skelvane::ui::settings
