#include "ui/sftp_view/main_view.hpp"

#include <SDL_scancode.h>

#include <algorithm>
#include <chrono>

#include "i18n/i18n.hpp"
#include "sftp/listing.hpp"
#include "ui/sftp_view/file_table.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/animation.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/response.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

using i18n::tr;

std::vector<sftp::FileEntry> visible_entries(const FilesViewState& view, const config::Settings& settings) {
    std::vector<sftp::FileEntry> out;
    for (const auto* entry : filter_entries(view, settings.show_hidden_files)) out.push_back(*entry);
    sftp::sort_file_entries(out, settings.sftp_sort, settings.sftp_sort_descending);
    return out;
}

std::string sort_key_label(config::SortKey key) {
    switch (key) {
        case config::SortKey::Name: return tr("Имя");
        case config::SortKey::Size: return tr("Размер");
        case config::SortKey::Modified: return tr("Изменён");
        case config::SortKey::Kind: return tr("Тип");
        case config::SortKey::Permissions: return tr("Права");
    }
    return {};
}

void apply_sort_click(config::Settings& settings, config::SortKey key) {
    if (settings.sftp_sort == key) {
        settings.sftp_sort_descending = !settings.sftp_sort_descending;
    } else {
        settings.sftp_sort = key;
        settings.sftp_sort_descending = false;
    }
}

void handle_entry_response(const EntryInput& input, FilesViewState& view, const std::vector<sftp::FileEntry>& visible,
                           std::size_t index, Modifiers modifiers, FrameActions& actions) {
    const sftp::FileEntry& entry = visible[index];
    if (input.double_clicked) {
        if (entry.is_dir) actions.open_folder = entry.path;
        return;
    }
    if (!input.clicked && !input.secondary) return;
    if (modifiers.shift) {
        if (!view.selection_anchor) return;
        const std::size_t from = std::min(*view.selection_anchor, index);
        const std::size_t to = std::min(std::max(*view.selection_anchor, index), visible.size() - 1);
        view.selection.clear();
        for (std::size_t i = from; i <= to; ++i) view.selection.insert(visible[i].path);
        return;
    }
    if (modifiers.command) {
        if (!view.selection.erase(entry.path)) view.selection.insert(entry.path);
        view.selection_anchor = index;
        return;
    }
    // A right click on a selected entry keeps the selection for its menu.
    if (input.secondary && view.selection.contains(entry.path)) return;
    view.selection = {entry.path};
    view.selection_anchor = index;
}

namespace {

constexpr auto kPlaceholderDelay = std::chrono::milliseconds(200);

Modifiers frame_modifiers() {
    const ImGuiIO& io = ImGui::GetIO();
    return {.shift = io.KeyShift, .command = io.KeyCtrl};
}

// Ctrl+A and Enter, while no field has the keyboard focus.
void view_keys(FilesViewState& view, const std::vector<sftp::FileEntry>& visible, FrameActions& actions) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.WantTextInput || ImGui::GetActiveID() != 0) return;
    if (io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_A, false)) {
        for (const auto& entry : visible) view.selection.insert(entry.path);
    }
    if (!io.KeyAlt && (ImGui::IsKeyPressed(SDL_SCANCODE_RETURN, false) || ImGui::IsKeyPressed(SDL_SCANCODE_KP_ENTER, false))) {
        const sftp::FileEntry* only = nullptr;
        int count = 0;
        for (const auto& entry : visible)
            if (view.selection.contains(entry.path)) {
                only = &entry;
                ++count;
            }
        if (count == 1 && only->is_dir) actions.open_folder = only->path;
    }
}

}  // namespace

std::optional<session::Notice> files_main_view(FilesViewState& view, const FilesTasks& tasks,
                                               config::Settings& settings, std::uint64_t session_id) {
    const std::vector<sftp::FileEntry> visible = visible_entries(view, settings);
    ImGui::PushID(static_cast<int>(session_id));
    if (!view.listed_once) {
        const auto now = std::chrono::steady_clock::now();
        if (!view.first_listing_since) view.first_listing_since = now;
        if (now - *view.first_listing_since < kPlaceholderDelay) {
            request_repaint_after(0.21);
        } else {
            loading_placeholder("files-first-listing", tr("Загрузка каталога…"));
        }
        ImGui::PopID();
        return std::nullopt;
    }

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    const ImRect area(origin, ImVec2(origin.x + size.x, origin.y + size.y));
    if (visible.empty() && !view.loading) {
        const UiPalette p = ui_palette();
        draw_text_centered(*ImGui::GetWindowDrawList(), font_of(FontFamily::Proportional, 14.0f), area.GetCenter(),
                           p.text_muted, tr("Каталог пуст. Перетащите файлы в окно, чтобы загрузить их."));
    }
    FrameActions actions;
    file_table(view, visible, settings, frame_modifiers(), actions);

    // A press on the space the rows leave clears the selection.
    if (actions.background_pressed && !view.marquee) {
        view.selection.clear();
        view.selection_anchor.reset();
    }
    view_keys(view, visible, actions);
    if (actions.open_folder) refresh_listing(view, std::move(*actions.open_folder), tasks);
    ImGui::PopID();
    return std::nullopt;
}

}  // namespace skelvane::ui
