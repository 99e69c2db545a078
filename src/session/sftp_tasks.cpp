#include "session/sftp_tasks.hpp"

#include "sftp/client.hpp"
#include "sftp/listing.hpp"
#include "sftp/open_client.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::session {
namespace {

asio::awaitable<events::DirListed> listing(std::shared_ptr<sftp::SftpClient> client, std::string path) {
    auto entries = co_await sftp::list_dir(std::move(client), path);
    events::DirListed event{std::move(path), std::unexpected(std::string())};
    if (entries)
        event.result = std::make_shared<std::vector<sftp::FileEntry>>(std::move(*entries));
    else
        event.result = std::unexpected(entries.error().render());
    co_return event;
}

}  // namespace

asio::awaitable<void> open_sftp(EventSink sink, std::shared_ptr<ssh::SshSession> ssh, std::string start_dir) {
    auto client = co_await sftp::start_sftp_client(*ssh);
    if (!client) {
        sink.send(events::SftpFailed{client.error().render()});
        co_return;
    }
    auto folder = co_await sftp::resolve_start_dir(*client, std::move(start_dir));
    if (!folder) {
        sink.send(events::SftpFailed{folder.error().render()});
        co_return;
    }
    sink.send(events::SftpReady{std::move(*folder), std::move(*client)});
}

asio::awaitable<void> list_folder_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client, std::string path) {
    sink.send(co_await listing(std::move(client), std::move(path)));
}

asio::awaitable<void> go_home_task(EventSink sink, std::shared_ptr<sftp::SftpClient> client) {
    auto home = co_await sftp::resolve_home(client);
    if (!home) {
        sink.send(events::OpFinished{home.error().render(), std::nullopt, false});
        co_return;
    }
    sink.send(co_await listing(std::move(client), std::move(*home)));
}

}  // namespace skelvane::session
