#include "session/sftp_tasks.hpp"

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "sftp/client.hpp"
#include "sftp/remote_command.hpp"
#include "sftp/remote_files.hpp"
#include "sftp/remove_tree.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::session {
namespace {

void finish(const EventSink& sink, const Status& outcome, SuccessText message) {
    if (outcome)
        sink.send(events::OpFinished{std::nullopt, std::move(message), true});
    else
        sink.send(events::OpFinished{outcome.error().render(), std::nullopt, true});
}

Status with_path(Status outcome, const std::string& path) {
    if (outcome) return outcome;
    return std::unexpected(std::move(outcome.error()).context(quoted_name(path)));
}

}  // namespace

asio::awaitable<void> rename_entry_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string from,
                                        std::string to, SuccessText message) {
    const Status renamed = co_await sftp::rename_no_overwrite(std::move(client), from, to);
    if (!renamed) {
        finish(sink, renamed, std::move(message));
        co_return;
    }
    events::OpFinished done{std::nullopt, std::move(message), true};
    done.renamed = std::pair{std::move(from), std::move(to)};
    sink.send(std::move(done));
}

asio::awaitable<void> delete_entries_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client,
                                          std::vector<std::string> paths, SuccessText message) {
    Status outcome;
    for (auto& path : paths) {
        outcome = co_await sftp::remove_tree(client, std::move(path));
        if (!outcome) break;
    }
    finish(sink, outcome, std::move(message));
}

asio::awaitable<void> set_permissions_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, PathModes targets,
                                           SuccessText message) {
    Status outcome;
    for (auto& [path, mode] : targets) {
        sftp::Attributes attrs;
        attrs.permissions = mode & 07777;
        outcome = co_await client->setstat(std::move(path), attrs);
        if (!outcome) break;
    }
    finish(sink, outcome, std::move(message));
}

asio::awaitable<void> create_folder_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string path,
                                         SuccessText message) {
    auto made = co_await client->mkdir(path);
    finish(sink, with_path(std::move(made), path), std::move(message));
}

asio::awaitable<void> create_file_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string path,
                                       SuccessText message) {
    auto file = co_await client->open(path, sftp::open_flags::WRITE | sftp::open_flags::CREATE |
                                                sftp::open_flags::EXCLUSIVE);
    Status outcome;
    if (!file)
        outcome = with_path(std::unexpected(std::move(file.error())), path);
    else
        outcome = co_await file->close();
    finish(sink, outcome, std::move(message));
}

asio::awaitable<void> run_remote_command(EventSink sink, std::shared_ptr<ssh::SshSession> ssh, RemoteCommand command) {
    const sftp::CommandOptions options;
    auto ran = co_await sftp::run_command(*ssh, std::move(command.command), options);
    events::CommandDone done{command.title + ": " + command.name, std::unexpected(std::string()), command.copy_output,
                             command.refresh};
    if (!ran) {
        done.result = std::unexpected(ran.error().render());
    } else {
        auto output = std::string(trim_white_space(decode_utf8_lossy(ran->output)));
        if (ran->exit_status == 0u) {
            auto result = sftp::command_result(command.output, output);
            if (result)
                done.result = std::move(*result);
            else
                done.result = std::unexpected(result.error().render());
        } else {
            done.result = std::unexpected(i18n::tr(
                "команда завершилась с кодом {code}: {output}",
                {{"code", ran->exit_status ? std::to_string(*ran->exit_status) : "?"}, {"output", output}}));
        }
    }
    sink.send(std::move(done));
}

}  // namespace skelvane::session
