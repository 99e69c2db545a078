/*
 * Draws one window per open document and turns clicks into flags on the document or requests to
 * the server. The drawing loop neither adds nor erases documents: it clears `open` or collects
 * paths to reload, and the list changes after the loop, so the references used while drawing stay
 * valid. The end of a save is applied elsewhere, through apply_editor_event; the conflict, error
 * and saving flags it leaves decide which bars the next drawing shows.
 */
#include "ui/editor/editor_windows.hpp"

#include <SDL_scancode.h>

#include <fmt/format.h>
#include <algorithm>
#include <string>

#include "core/remote_path.hpp"
#include "i18n/i18n.hpp"
#include "ui/style/color.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/centered.hpp"

namespace skelvane::ui {
namespace {

constexpr Rgba SAVE_ERROR_COLOUR = rgb(230, 90, 90);
constexpr Rgba CONFLICT_COLOUR = rgb(230, 170, 60);

void coloured_text(Rgba colour, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(colour));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

// Ctrl+S (Command+S on macOS) pressed in this frame, taken so that nothing
// drawn later sees it.
bool take_save_shortcut() {
    ImGuiIO& io = ImGui::GetIO();
    const bool command = io.ConfigMacOSXBehaviors ? io.KeySuper : io.KeyCtrl;
    if (!command || io.KeyAlt || !ImGui::IsKeyPressed(SDL_SCANCODE_S, false)) return false;
    io.KeysDownDuration[SDL_SCANCODE_S] = -1.0f;
    return true;
}

void toolbar(EditorDoc& doc, const EditorRemote& remote, std::vector<std::string>& reloads, bool focused,
             const UiPalette& palette) {
    ImGui::BeginDisabled(doc.saving);
    const bool save_clicked = secondary_button(i18n::tr("💾 Сохранить")).clicked;
    ImGui::EndDisabled();
    // Focus is tested first, so a window in the background does not take the key from the one in
    // front. The shortcut is taken even while a save runs, and then has no effect.
    const bool shortcut = focused && take_save_shortcut();
    if (save_clicked || (shortcut && !doc.saving)) start_editor_save(doc, remote, false);
    ImGui::SameLine();
    Response reload = secondary_button(i18n::tr("⟳ Перечитать"));
    if (reload.hovered) show_tooltip(i18n::tr("Загрузить файл с сервера заново"));
    // Only noted here: this runs inside the loop over the documents, where erasing one would
    // invalidate the loop.
    if (reload.clicked) reloads.push_back(doc.path);
    if (doc.saving) {
        ImGui::SameLine();
        spinner(16.0f);
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    coloured_text(palette.text_muted, doc.path);
}

void conflict_bar(EditorDoc& doc, const EditorRemote& remote) {
    ImGui::AlignTextToFramePadding();
    coloured_text(CONFLICT_COLOUR, i18n::tr("⚠ Файл изменён на сервере после открытия."));
    ImGui::SameLine();
    // `force` marks the save as an overwrite. The conflict flag is not cleared here but when the
    // save succeeds, so the bar stays until then.
    if (primary_button(i18n::tr("Перезаписать")).clicked) start_editor_save(doc, remote, true);
    ImGui::SameLine();
    // The text after ## is not shown but is part of the button's identity. Both bars can be
    // visible in one window, and their equal labels would otherwise clash.
    if (secondary_button(i18n::tr("Отмена") + "##conflict").clicked) {
        doc.conflict = false;
        // Cancelling also withdraws a pending close; otherwise the next successful save would
        // close the window.
        doc.confirm_close = false;
    }
}

void close_question(EditorDoc& doc, const EditorRemote& remote, const UiPalette& palette) {
    ImGui::AlignTextToFramePadding();
    coloured_text(palette.text, i18n::tr("Есть несохранённые изменения."));
    ImGui::SameLine();
    // Disabled while a save runs: its end decides whether the window closes.
    ImGui::BeginDisabled(doc.saving);
    // confirm_close stays set, and apply_saved closes the document when it finds the flag after a
    // successful save.
    if (primary_button(i18n::tr("Сохранить и закрыть")).clicked) start_editor_save(doc, remote, false);
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (secondary_button(i18n::tr("Закрыть без сохранения")).clicked) doc.open = false;
    ImGui::SameLine();
    if (secondary_button(i18n::tr("Отмена") + "##close").clicked) doc.confirm_close = false;
}

void window_contents(EditorDoc& doc, const EditorWindowsContext& context, std::vector<std::string>& reloads) {
    const UiPalette palette = ui_palette();
    // Child windows count too, so focus inside one of them still enables the save shortcut.
    const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    toolbar(doc, context.remote, reloads, focused, palette);
    if (doc.conflict) conflict_bar(doc, context.remote);
    if (doc.save_error) coloured_text(SAVE_ERROR_COLOUR, i18n::tr("Ошибка сохранения: {e}", {{"e", *doc.save_error}}));
    if (doc.confirm_close) close_question(doc, context.remote, palette);
    ImGui::Separator();
    // The editor scrolls by itself, both ways: it fills the window.
    code_editor("##text", doc.editor, CodeEditorOptions{.font_size = context.font_size, .size = {0.0f, 0.0f}});
}

}  // namespace

void show_editor_windows(std::vector<EditorDoc>& docs, const EditorWindowsContext& context) {
    std::vector<std::string> reloads;
    for (EditorDoc& doc : docs) {
        if (!doc.open) continue;
        // Only the part from ### on identifies the window. "* a.txt — host###editor-2-7" and
        // "a.txt — host###editor-2-7" are therefore the same window, which keeps its place and
        // size when the star comes or goes or the file is renamed.
        const std::string title =
            fmt::format("{}{} — {}###editor-{}-{}", doc.dirty() ? "* " : "", remote_file_name(doc.path),
                        context.host, context.session_id, doc.id);
        // Size and position apply only when the window first appears; after that the user's own
        // arrangement stands.
        ImGui::SetNextWindowSize(EDITOR_WINDOW_SIZE, ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowPos(context.centre, ImGuiCond_FirstUseEver, {0.5f, 0.5f});
        bool keep_open = true;
        if (ImGui::Begin(title.c_str(), &keep_open, ImGuiWindowFlags_NoSavedSettings))
            window_contents(doc, context, reloads);
        // Must be called whatever Begin returned, also for a collapsed window whose contents were
        // skipped.
        ImGui::End();
        // The window's close button does not close a changed document: it raises the question,
        // which the next frame shows.
        if (!keep_open) {
            if (doc.dirty())
                doc.confirm_close = true;
            else
                doc.open = false;
        }
    }
    std::erase_if(docs, [](const EditorDoc& doc) { return !doc.open; });
    for (const std::string& path : reloads) {
        // The old document has to go first, since open_in_editor would find it by its path and
        // merely show it again instead of loading the file.
        std::erase_if(docs, [&](const EditorDoc& doc) { return doc.path == path; });
        open_in_editor(docs, path, context.remote);
    }
}

}  // namespace skelvane::ui
