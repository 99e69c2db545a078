#pragma once
// The snippets manager: a modal in which the user adds, renames, edits and
// deletes snippets on a working copy of the list. Save hands the whole copy
// back, as it is, for the window to store and write to snippets.toml.
#include <optional>
#include <span>
#include <vector>

#include "config/snippets.hpp"
#include "core/uuid.hpp"

struct ImGuiContext;

namespace skelvane::ui::snippets {

struct SnippetsEdit {
    std::vector<config::Snippet> snippets;
    // The snippet shown in the editor pane.
    std::optional<Uuid> selected;
};

// A working copy of the list with its first snippet selected.
SnippetsEdit open_snippets_edit(std::span<const config::Snippet> snippets);

// What one frame decided: Cancel, or Save with the list to keep.
struct SnippetsManagerResult {
    bool save = false;
    std::vector<config::Snippet> snippets;
};

// The modal "snippets-manager" for one frame; Escape or the backdrop cancel.
std::optional<SnippetsManagerResult> show_snippets_manager(ImGuiContext& ctx, SnippetsEdit& edit);

}  // namespace skelvane::ui::snippets
