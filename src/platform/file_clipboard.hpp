#pragma once
// Local files on the system clipboard, as file managers copy and paste them.
//
// On X11 the program's own clipboard owner serves the files: a thread with
// its own display connection that answers other programs' requests (TARGETS,
// text/uri-list, x-special/gnome-copied-files and, for text fields,
// UTF8_STRING with one path a line) while the interface thread waits or
// draws. It owns the clipboard only from a copy of files until another owner
// (the toolkit's text copy among them) takes it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/error.hpp"

namespace skelvane::platform {

// Called at program start before any other use of the window system, the
// toolkit's included: the window system's client library then serves
// several threads.
void prepare_file_clipboard();

// Makes the program the clipboard's owner with these files (absolute
// paths). Fails when the display cannot be reached or the list is empty or
// the ownership is not granted in time.
Status put_files_on_clipboard(const std::vector<std::filesystem::path>& paths);

struct ClipboardReadOptions {
    // Called every few milliseconds while the owner is asked, on the calling
    // thread: an owner that answers on this thread (the toolkit's text) must
    // be given the chance to answer.
    std::function<void()> while_waiting;
    // How long one question to the owner may take.
    std::chrono::milliseconds answer_limit{1500};
};

// The files listed on the clipboard, in order: a GNOME file list, else a
// text/uri-list; only file URIs of this machine. Empty when the clipboard
// holds no file list (text, nothing, or an owner that does not answer in
// time or sends too much); an error when the display cannot be reached.
Result<std::vector<std::filesystem::path>> clipboard_files(const ClipboardReadOptions& options = {});

}  // namespace skelvane::platform
