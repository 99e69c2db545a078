#pragma once
// The "Внешний редактор" row of the settings dialog: the system's default
// program, one of the editors installed on this computer, or a command typed
// by the user. The installed editors are found once per opening of the
// dialog and kept, with the current choice, in the context's memory until
// the dialog ends (forget_editor_list).
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/installed_editors.hpp"

struct ImGuiContext;

namespace skelvane::ui::settings {

struct EditorChoice {
    enum class Kind { Default, Installed, Other };
    Kind kind = Kind::Default;
    // Position in the editor list, for Installed.
    std::size_t index = 0;
    bool operator==(const EditorChoice&) const = default;
};

struct EditorPicker {
    EditorChoice choice;
    std::vector<platform::InstalledEditor> editors;
};

// The configured command trimmed: empty is Default, the first editor with
// the same trimmed command is Installed, anything else Other.
EditorChoice find_editor_entry(std::string_view configured, std::span<const platform::InstalledEditor> editors);

// The kept state, or a new one: the installed editors found on disk and the
// choice the configured command stands for.
EditorPicker cached_editor_list(ImGuiContext& ctx, std::string_view configured);
void store_editor_list(ImGuiContext& ctx, EditorPicker picker);
void forget_editor_list(ImGuiContext& ctx);

// The combo box and what goes under it; edits the setting in place.
void editor_choice_row(ImGuiContext& ctx, std::string& external_editor);

}  // namespace skelvane::ui::settings
