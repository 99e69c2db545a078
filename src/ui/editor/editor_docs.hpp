#pragma once
// Remote text files open in the built-in editor: a session's documents, how
// they are opened, saved and closed, and how the tasks' results apply.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/notice.hpp"
#include "session/session_event.hpp"
#include "sftp/file_entry.hpp"
#include "ui/editor/code_editor.hpp"
#include "ui/editor/external_edits.hpp"

namespace skelvane::ui {

struct EditorDoc {
    std::string path;
    // The text being edited, with its caret, selection and history.
    CodeEditor editor;
    // A copy of the text sent by the save that runs.
    std::optional<std::string> pending_text;
    std::optional<std::string> save_error;
    // The server's stamp when the file was loaded, then after each save.
    sftp::FileStamp stamp;
    std::uint64_t id = 0;
    bool saving = false;
    bool open = true;
    // The last save was refused: the server's file changed since it was loaded.
    bool conflict = false;
    // Closing was asked while there were unsaved changes.
    bool confirm_close = false;

    const std::string& text() const { return editor.buffer.text(); }
    const std::string& language() const { return editor.language; }
    // What the server is known to hold: what was loaded, then what was last saved.
    const std::string& saved_text() const { return saved_text_; }
    void set_saved_text(std::string text);
    // The text differs from what the server holds (compared again only
    // after an edit or a save).
    bool dirty() const;

private:
    std::string saved_text_;
    std::uint64_t saved_generation_ = 0;
    mutable std::uint64_t checked_revision_ = ~std::uint64_t{0};
    mutable std::uint64_t checked_generation_ = ~std::uint64_t{0};
    mutable bool dirty_ = false;
};

struct SaveRequest {
    std::string path;
    std::string text;
    sftp::FileStamp stamp;
    std::uint64_t id = 0;
    bool force = false;
};

// How a session's editors reach the server: empty while it has no SFTP
// connection.
struct EditorRemote {
    std::function<void(const std::string& path)> open;
    std::function<void(SaveRequest request)> save;
    explicit operator bool() const { return open && save; }
};

// A document already open for the path is shown again; otherwise the file
// is loaded, and becomes a document when EditorOpened arrives.
void open_in_editor(std::vector<EditorDoc>& docs, const std::string& path, const EditorRemote& remote);

// Starts a save of the text as it is now. Nothing while a save of this
// document runs: one at a time, so that each end marks saved exactly what it
// sent. Without a connection the document shows "Нет SFTP-подключения".
void start_editor_save(EditorDoc& doc, const EditorRemote& remote, bool force);

// What a session keeps for its editors: the documents, the external edits
// and the counter of local ids it shares with viewers and forwards.
struct EditorLists {
    std::vector<EditorDoc>& docs;
    std::vector<ExternalEdit>& edits;
    std::uint64_t& next_local_id;
};

// Kinds 23 to 25. An event for a document or edit that is gone is dropped.
EditEventResult apply_editor_event(EditorLists lists, const session::SessionEvent& event);

// After `moved` became `to` on the server (a rename or a move): documents
// and external edits at or below it follow, so their saves go to the new place.
void remap_editor_paths(EditorLists lists, std::string_view moved, std::string_view to);

// Unsaved changes in any document: the session counts as busy.
bool has_unsaved_documents(const std::vector<EditorDoc>& docs);

}  // namespace skelvane::ui
