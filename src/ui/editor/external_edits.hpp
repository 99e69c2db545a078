#pragma once
// Remote files edited in a program of the user's choice: a session's list of
// them, the panel under its view switcher, and the watcher's reports.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/external_edit_job.hpp"
#include "session/notice.hpp"
#include "session/session_event.hpp"

namespace skelvane::ui {

struct ExternalEdit {
    // Where the file is now: shown in the panel and followed by the watcher.
    std::shared_ptr<editor::SharedPath> remote_path;
    std::string status;
    // The copy, once the editor was started on it.
    std::optional<std::filesystem::path> local_path;
    std::shared_ptr<std::atomic<bool>> stop_flag;
    std::uint64_t id = 0;
    bool error = false;
    // Failed before a copy existed: kept only to show why.
    bool finished = false;
};

// Starts the watcher task of a new edit; absent without an SFTP connection.
using ExternalEditStarter = std::function<void(editor::ExternalEditJob job)>;

struct ExternalEditsContext {
    std::uint64_t session_id = 0;
    // The session's counter of local ids.
    std::uint64_t* next_local_id = nullptr;
    // The private work folder of the program.
    std::filesystem::path work_dir;
    // The external editor setting.
    std::string command;
    ExternalEditStarter start;
};

// A file with a running edit is opened again in the editor; otherwise a
// new edit starts: "Загрузка…" until the copy is open.
void open_in_external_editor(std::vector<ExternalEdit>& edits, const std::string& remote_path,
                             const ExternalEditsContext& context);

struct EditEventResult {
    std::optional<session::Notice> notice;
    // The folder shown should be listed again (a file was uploaded).
    bool refresh_listing = false;
};

// A watcher's report; an edit that is gone drops it.
EditEventResult apply_external_edit_update(std::vector<ExternalEdit>& edits,
                                           const session::events::ExternalEditUpdate& update);

// The panel "Во внешнем редакторе: {n}", nothing while the list is empty.
// "Завершить" stops the watcher and deletes the copy with its folder.
void show_external_edits(std::vector<ExternalEdit>& edits, std::uint64_t session_id, std::string_view command);

// Every edit of the session stops watching; the entries stay.
void stop_external_edits(std::vector<ExternalEdit>& edits);
// When the session closes: the copies' folders are deleted.
void delete_external_copies(const std::vector<ExternalEdit>& edits);

// After `moved` became `to` on the server: edits at or below it follow.
void remap_external_edits(std::vector<ExternalEdit>& edits, std::string_view moved, std::string_view to);

}  // namespace skelvane::ui
