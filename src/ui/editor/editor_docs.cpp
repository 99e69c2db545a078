/*
 * Keeps a session's documents in step with the server. Opening and saving only start a request
 * through EditorRemote; the outcome comes back later as an event, which apply_editor_event routes
 * to the document or external edit it belongs to. While a save runs, pending_text holds what was
 * sent, because the text can be edited meanwhile. On success that copy, not the present text,
 * becomes the one dirty() compares with. Closing here means clearing `open`; the document stays in
 * the list until its windows are next drawn.
 */
#include "ui/editor/editor_docs.hpp"

#include <fmt/format.h>
#include <algorithm>

#include "core/remote_path.hpp"
#include "editor/editor_language.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::ui {
namespace {

using session::events::EditorOpened;
using session::events::EditorSaved;
using session::events::ExternalEditUpdate;

// Null when the document has gone. The pointer leads into the vector, so it holds only until a
// document is added or erased.
EditorDoc* find_doc(std::vector<EditorDoc>& docs, std::uint64_t id) {
    auto found = std::ranges::find(docs, id, &EditorDoc::id);
    return found == docs.end() ? nullptr : &*found;
}

std::string file_name(std::string_view path) { return std::string(remote_file_name(path)); }

EditEventResult apply_opened(EditorLists lists, const EditorOpened& opened) {
    // A failed load creates no document; the error is shown as a notice under the file's name.
    if (!opened.result)
        return {session::Notice{fmt::format("{}: {}", file_name(opened.path), opened.result.error()), true}, false};
    EditorDoc doc;
    doc.path = opened.path;
    doc.editor = CodeEditor(opened.result->first, editor::editor_language(file_name(opened.path)));
    doc.set_saved_text(opened.result->first);
    doc.stamp = opened.result->second;
    // The lists are passed by value but hold references, so this advances the session's own
    // counter: from 4, the document gets 5 and the counter stays at 5.
    doc.id = ++lists.next_local_id;
    lists.docs.push_back(std::move(doc));
    return {};
}

EditEventResult apply_saved(EditorLists lists, const EditorSaved& saved) {
    EditorDoc* doc = find_doc(lists.docs, saved.editor_id);
    if (!doc) return {};
    doc->saving = false;
    if (const auto* done = std::get_if<EditorSaved::Saved>(&saved.outcome)) {
        doc->stamp = done->stamp;
        // If "ab" was sent and the text is "abc" by now, "ab" becomes the saved text and the
        // document still counts as changed. The exchange empties pending_text in the same step.
        if (doc->pending_text) doc->set_saved_text(*std::exchange(doc->pending_text, std::nullopt));
        doc->save_error.reset();
        doc->conflict = false;
        if (doc->confirm_close) doc->open = false;
        return {session::Notice{i18n::tr("{name} сохранён", {{"name", file_name(doc->path)}}), false}, true};
    }
    // Nothing was stored, so the sent copy is dropped and the saved text stays as it was.
    doc->pending_text.reset();
    if (std::holds_alternative<EditorSaved::Conflict>(saved.outcome)) {
        // confirm_close is left alone here, so overwriting from the conflict bar can still finish
        // a close that was asked for. A failure, below, withdraws the close instead.
        doc->conflict = true;
    } else if (const auto* failed = std::get_if<EditorSaved::Failed>(&saved.outcome)) {
        doc->confirm_close = false;
        doc->save_error = failed->message;
    }
    return {};
}

}  // namespace

void EditorDoc::set_saved_text(std::string text) {
    saved_text_ = std::move(text);
    // Tells dirty() that its last answer is out of date even though the buffer's revision has not
    // moved.
    ++saved_generation_;
}

bool EditorDoc::dirty() const {
    const std::uint64_t revision = editor.buffer.revision();
    // Comparing whole texts is costly and window titles ask in every frame, so the answer is kept
    // until one of the two counters moves. The checked values start at the largest number, which
    // makes the first call compare.
    if (revision != checked_revision_ || saved_generation_ != checked_generation_) {
        dirty_ = text() != saved_text_;
        checked_revision_ = revision;
        checked_generation_ = saved_generation_;
    }
    return dirty_;
}

void open_in_editor(std::vector<EditorDoc>& docs, const std::string& path, const EditorRemote& remote) {
    if (auto found = std::ranges::find(docs, path, &EditorDoc::path); found != docs.end()) {
        // The window may have been closed earlier in this frame; setting the flag keeps the
        // document from being erased.
        found->open = true;
        return;
    }
    if (remote.open) remote.open(path);
}

void start_editor_save(EditorDoc& doc, const EditorRemote& remote, bool force) {
    if (doc.saving) return;
    if (!remote.save) {
        doc.save_error = i18n::tr("Нет SFTP-подключения");
        return;
    }
    doc.saving = true;
    doc.save_error.reset();
    // One copy stays here for apply_saved, the other travels with the request; later typing
    // touches neither.
    doc.pending_text = doc.text();
    remote.save(SaveRequest{doc.path, doc.text(), doc.stamp, doc.id, force});
}

EditEventResult apply_editor_event(EditorLists lists, const session::SessionEvent& event) {
    if (const auto* opened = std::get_if<EditorOpened>(&event)) return apply_opened(lists, *opened);
    if (const auto* saved = std::get_if<EditorSaved>(&event)) return apply_saved(lists, *saved);
    if (const auto* update = std::get_if<ExternalEditUpdate>(&event))
        return apply_external_edit_update(lists.edits, *update);
    return {};
}

void remap_editor_paths(EditorLists lists, std::string_view moved, std::string_view to) {
    std::string now;
    for (EditorDoc& doc : lists.docs)
        if (editor::moved_along(doc.path, moved, to, now)) doc.path = now;
    remap_external_edits(lists.edits, moved, to);
}

bool has_unsaved_documents(const std::vector<EditorDoc>& docs) {
    return std::ranges::any_of(docs, [](const EditorDoc& doc) { return doc.dirty(); });
}

}  // namespace skelvane::ui
