/*
 * Brings up SFTP on an SSH session and settles the remote folder to begin in. start_sftp_client
 * takes its steps in turn, each needing the one before, and returns at the first failure with a
 * text naming that step. resolve_start_dir tries the wanted folder and falls back to resolve_home.
 */
#include "sftp/open_client.hpp"

#include "i18n/error_context.hpp"
#include "i18n/i18n.hpp"
#include "sftp/client.hpp"
#include "sftp/file_entry.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::sftp {

asio::awaitable<Result<std::shared_ptr<SftpClient>>> start_sftp_client(ssh::SshSession& session) {
    auto channel = i18n::with_context(co_await session.open_session_channel(), "открытие канала SFTP");
    if (!channel) co_return std::unexpected(std::move(channel.error()));
    auto started = i18n::with_context(co_await channel->request_subsystem("sftp"), "запуск подсистемы sftp");
    if (!started) co_return std::unexpected(std::move(started.error()));
    auto initialisation_failed = [](const std::string& e) {
        return fail(i18n::tr("инициализация SFTP: {e}", {{"e", e}}));
    };
    // Two outcomes are nested here: an error in `started` means the request itself failed, while
    // false inside it is the server's refusal.
    if (!*started) co_return initialisation_failed(i18n::tr("сервер отказал в подсистеме sftp"));
    auto client = co_await SftpClient::start(channel_transport(std::move(*channel)));
    if (!client) co_return initialisation_failed(client.error().render());
    co_return std::move(*client);
}

asio::awaitable<Result<std::string>> resolve_home(std::shared_ptr<SftpClient> client) {
    co_return co_await client->realpath(".");
}

asio::awaitable<Result<std::string>> resolve_start_dir(std::shared_ptr<SftpClient> client, std::string start_dir) {
    if (!start_dir.empty()) {
        // OpenSSH resolves a missing last component too: the folder must exist.
        if (auto resolved = co_await client->realpath(start_dir)) {
            auto attrs = co_await client->stat(*resolved);
            if (attrs && mode_is_dir(attrs->permissions)) co_return std::move(*resolved);
        }
    }
    // Failures of realpath and stat above are dropped, so the caller sees an error only when the
    // home lookup fails too.
    co_return co_await resolve_home(std::move(client));
}

}  // namespace skelvane::sftp
