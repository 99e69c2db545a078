/*
 * Runs single commands on the server for one entry and reports how they ended. more_submenu only
 * records the choice in FrameActions; start_helper_command later builds the RemoteCommand and
 * spawns it detached. When the outcome comes back as a CommandDone event, apply_command_done
 * updates the listing and the clipboard and words the notice.
 */
#include "ui/sftp_view/helper_commands.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "i18n/i18n.hpp"
#include "session/sftp_tasks.hpp"
#include "sftp/helper_commands.hpp"

namespace skelvane::ui {

using i18n::tr;

void more_submenu(const sftp::FileEntry& entry, FrameActions& actions) {
    // ImGui wants EndMenu only after a BeginMenu that returned true, so a closed submenu leaves
    // here.
    if (!ImGui::BeginMenu(tr("🚀 Ещё").c_str())) return;
    const auto item = [&](const std::string& label, EntryAction action) {
        // Stores a copy of the entry, so the action does not depend on the menu's entry staying
        // alive.
        if (ImGui::MenuItem(label.c_str())) actions.entry_action = std::pair{action, entry};
    };
    // The name alone decides whether extraction is offered; helper_command builds the command from
    // the full path.
    if (sftp::archive_extract_command(entry.name)) item(tr("📦 Распаковать здесь"), EntryAction::Extract);
    item(tr("📦 Сжать в .tar.gz"), EntryAction::Compress);
    if (entry.is_dir)
        item(tr("🔢 Размер папки"), EntryAction::FolderSize);
    else
        item(tr("🔐 SHA-256"), EntryAction::Sha256);
    ImGui::EndMenu();
}

namespace {

// None for another action and for extracting a name without an archive suffix.
std::optional<session::RemoteCommand> helper_command(EntryAction action, const sftp::FileEntry& entry) {
    switch (action) {
        case EntryAction::Compress:
            return session::RemoteCommand{
                .command = sftp::compress_command(entry.path), .title = tr("Архив создан"), .name = entry.name,
                .refresh = true};
        case EntryAction::Extract:
            // Without a command nothing is started and no notice appears.
            if (auto command = sftp::extract_command(entry.path))
                return session::RemoteCommand{
                    .command = std::move(*command), .title = tr("Архив распакован"), .name = entry.name,
                    .refresh = true};
            return std::nullopt;
        // The only action here that asks for its output on the clipboard.
        case EntryAction::Sha256:
            return session::RemoteCommand{.command = sftp::sha256_command(entry.path),
                                          .title = tr("SHA-256 скопирован"),
                                          .name = entry.name,
                                          .copy_output = true,
                                          .output = sftp::CommandOutput::Sha256};
        case EntryAction::FolderSize:
            return session::RemoteCommand{.command = sftp::folder_size_command(entry.path),
                                          .title = tr("Размер папки"),
                                          .name = entry.name,
                                          .output = sftp::CommandOutput::FirstField};
        default: return std::nullopt;
    }
}

}  // namespace

void start_helper_command(EntryAction action, const sftp::FileEntry& entry, const FilesTasks& tasks) {
    if (!tasks.ssh) return;
    auto command = helper_command(action, entry);
    if (!command) return;
    asio::co_spawn(tasks.executor, session::run_remote_command(tasks.sink, tasks.ssh, std::move(*command)),
                   asio::detached);
}

std::optional<session::Notice> apply_command_done(FilesViewState& view, session::events::CommandDone& done,
                                                  const FilesTasks& tasks) {
    // Comes before the result is looked at, because a failed command may still have left files
    // behind. It lists the folder current now, which need not be the one the command was started
    // from.
    if (done.refresh) refresh_current_dir(view, tasks);
    if (!done.result) return session::Notice{done.label + ": " + done.result.error(), true};
    // A command without output is reported by its label alone, and the clipboard keeps what it
    // had.
    if (done.result->empty()) return session::Notice{std::move(done.label), false};
    if (done.copy_output && tasks.set_clipboard) tasks.set_clipboard(*done.result);
    // A label "L" and the output "12M" give "L — 12M".
    return session::Notice{done.label + " — " + *done.result, false};
}

}  // namespace skelvane::ui
