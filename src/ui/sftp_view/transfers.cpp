/*
 * Starts the uploads and downloads of a files view and keeps their rows up to date. The choose
 * functions open a picker, and poll_transfer_picker, called in the frame, passes its answer to
 * upload_files or download_to. Those add a row per path and spawn a task that carries the row's id
 * and shares its progress counters. apply_transfer_done later finds the row by that id and sets
 * its final state, while transfer_status_text words whatever state the row is in.
 */
#include "ui/sftp_view/transfers.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <algorithm>
#include <limits>

#include "core/remote_path.hpp"
#include "core/text.hpp"
#include "format/value_format.hpp"
#include "i18n/i18n.hpp"
#include "platform/file_dialog.hpp"
#include "session/sftp_tasks.hpp"
#include "sftp/download.hpp"
#include "sftp/paths.hpp"
#include "ui/memory/temp_memory.hpp"

namespace skelvane::ui {

namespace {

// The result is empty for "." and "..", and filename() is empty as well for a path that ends in a
// separator, such as "/tmp/".
std::string upload_name(const std::filesystem::path& local) {
    const std::string name = local.filename().string();
    if (name == "." || name == "..") return {};
    return decode_utf8_lossy(name);
}

// Use the returned reference before adding another row, as both callers do; growing the list may
// move the rows.
sftp::Transfer& add_row(FilesViewState& view, std::string label, bool is_upload) {
    sftp::Transfer row;
    row.label = std::move(label);
    row.started = std::chrono::steady_clock::now();
    row.progress = std::make_shared<sftp::TransferProgress>();
    row.id = take_transfer_id(view);
    row.is_upload = is_upload;
    return view.transfers.emplace_back(std::move(row));
}

std::optional<session::Notice> open_picker(FilesViewState& view, TransferPicker picker,
                                           platform::OpenFileRequest request) {
    // One picker at a time: a request made while another is open is dropped without a notice.
    if (view.picker) return std::nullopt;
    // Its answer wakes the window, which polls it in the frame.
    auto dialog = platform::OpenFileDialog::open(request, waker());
    // A failed open leaves view.picker empty, so the user can try again.
    if (!dialog) return session::Notice{dialog.error().render(), true};
    picker.dialog = std::make_shared<platform::OpenFileDialog>(std::move(*dialog));
    view.picker = std::move(picker);
    return std::nullopt;
}

}  // namespace

std::string upload_label(const std::filesystem::path& local) { return "⬆ " + upload_name(local); }

std::string download_label(std::string_view remote) { return "⬇ " + std::string(remote_file_name(remote)); }

void upload_files(FilesViewState& view, std::vector<std::filesystem::path> paths, std::string remote_dir,
                  const FilesTasks& tasks, std::shared_ptr<files::StagingGuard> staging_guard) {
    if (!view.sftp) return;
    for (auto& path : paths) {
        // Taken before the path is moved into the task. remote_dir is not moved, since later turns
        // of the loop need it.
        std::string name = upload_name(path);
        const sftp::Transfer& row = add_row(view, "⬆ " + name, true);
        asio::co_spawn(tasks.executor,
                       session::upload_paths(tasks.sink, view.sftp, std::move(path), remote_dir, std::move(name),
                                             row.progress, row.id, staging_guard),
                       asio::detached);
    }
}

void download_to(FilesViewState& view, std::vector<std::string> remote_paths, const std::filesystem::path& folder,
                 const FilesTasks& tasks) {
    if (!view.sftp) return;
    // Worked out for the whole list before the loop starts moving paths out of it; targets[i]
    // belongs to remote_paths[i].
    auto targets = sftp::local_targets(folder, remote_paths);
    for (std::size_t i = 0; i < remote_paths.size(); ++i) {
        // The label reads the remote path, so the row has to be added before the path is moved
        // into the task.
        const sftp::Transfer& row = add_row(view, download_label(remote_paths[i]), false);
        asio::co_spawn(tasks.executor,
                       session::download_task(tasks.sink, view.sftp, std::move(remote_paths[i]), std::move(targets[i]),
                                              row.progress, row.id),
                       asio::detached);
    }
}

std::optional<session::Notice> choose_download_folder(FilesViewState& view, std::vector<std::string> remote_paths) {
    if (remote_paths.empty()) return std::nullopt;
    return open_picker(view, {TransferPicker::For::Download, std::move(remote_paths), nullptr},
                       {.title = i18n::tr("Куда сохранить"), .start_folder = std::nullopt, .kind = platform::PickKind::Folder});
}

std::optional<session::Notice> choose_upload(FilesViewState& view, bool folder) {
    return open_picker(view, {TransferPicker::For::Upload, {}, nullptr},
                       {.title = i18n::tr(folder ? "Загрузить папку" : "Загрузить файлы"), .start_folder = std::nullopt,
                        .kind = folder ? platform::PickKind::Folder : platform::PickKind::Files});
}

std::optional<session::Notice> poll_transfer_picker(FilesViewState& view, const FilesTasks& tasks) {
    if (!view.picker) return std::nullopt;
    auto choice = view.picker->dialog->poll();
    // No answer yet: the picker stays in place for the next poll.
    if (!choice) return std::nullopt;
    TransferPicker picker = std::move(*view.picker);
    // The slot is cleared before the answer is examined, so an error or a cancelled dialog also
    // lets open_picker work again. Moving the value out does not empty the optional by itself.
    view.picker.reset();
    if (auto* error = std::get_if<Error>(&*choice)) return session::Notice{error->render(), true};
    auto* picked = std::get_if<platform::file_choice::Picked>(&*choice);
    if (!picked) return std::nullopt;
    // A download needs a single folder and takes the first path. An upload goes to the folder that
    // is current when the answer arrives, which may differ from the one shown when the picker was
    // opened.
    if (picker.purpose == TransferPicker::For::Download)
        download_to(view, std::move(picker.remote_paths), picked->paths.front(), tasks);
    else
        upload_files(view, std::move(picked->paths), view.current_dir, tasks);
    return std::nullopt;
}

std::string transfer_status_text(const sftp::Transfer& row) {
    const std::uint64_t total = row.progress ? row.progress->total.load() : 0;
    if (const auto* done = std::get_if<sftp::TransferDoneState>(&row.state))
        return done->message + " · " + format::format_size(total);
    if (const auto* failed = std::get_if<sftp::TransferFailedState>(&row.state)) return failed->message;
    const std::uint64_t moved = row.progress ? row.progress->done.load() : 0;
    const double elapsed =
        std::max(0.001, std::chrono::duration<double>(std::chrono::steady_clock::now() - row.started).count());
    const double rate = static_cast<double>(moved) / elapsed;
    constexpr double largest = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
    // As a double the largest 64-bit value rounds up to 2^64, which no longer fits the integer, so
    // a rate equal to it must be capped too; casting it would be undefined.
    const std::uint64_t speed = rate <= 0.0 ? 0 : rate >= largest ? std::numeric_limits<std::uint64_t>::max()
                                                                   : static_cast<std::uint64_t>(rate);
    return i18n::tr("{done} / {total} · {speed}/с",
                    {{"done", format::format_size(moved)}, {"total", format::format_size(total)}, {"speed", format::format_size(speed)}});
}

std::optional<session::Notice> apply_transfer_done(FilesViewState& view, session::events::TransferDone& done,
                                                   const FilesTasks& tasks) {
    auto row = std::ranges::find(view.transfers, done.transfer_id, &sftp::Transfer::id);
    // A result whose row is gone from the list is ignored.
    if (row == view.transfers.end()) return std::nullopt;
    std::optional<session::Notice> notice;
    if (done.result) {
        // Success is announced when the files view is out of sight; otherwise the row's own text
        // tells it. The notice has to copy the message before the next line moves it away.
        if (!view.files_view_visible) notice = session::Notice{*done.result, false};
        row->state = sftp::TransferDoneState{std::move(*done.result)};
    } else {
        // A cancelled transfer also ends in the failed state but raises no notice.
        if (!(row->progress && row->progress->cancelled))
            notice = session::Notice{quoted_name(row->label) + ": " + done.result.error(), true};
        row->state = sftp::TransferFailedState{std::move(done.result.error())};
    }
    // A failed upload relists the folder as well as a successful one.
    if (row->is_upload) relist_current_dir(view, tasks);
    return notice;
}

}  // namespace skelvane::ui
