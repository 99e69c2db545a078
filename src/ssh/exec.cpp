#include "ssh/exec.hpp"

#include "i18n/i18n.hpp"

namespace skelvane::ssh {

asio::awaitable<Result<ExecOutput>> exec_command(SshSession& session, std::string command) {
    auto channel = co_await session.open_session_channel();
    if (!channel) co_return std::unexpected(channel.error());
    // A refused "exec" needs no handling here: the server then closes the
    // channel and the output stays empty.
    auto sent = co_await channel->request_exec(std::move(command));
    if (!sent) co_return std::unexpected(sent.error());
    ExecOutput result;
    for (;;) {
        auto message = co_await channel->next_message();
        switch (message.kind) {
            case ChannelMessage::Kind::Data:
            case ChannelMessage::Kind::ExtendedData: result.output += message.bytes; break;
            case ChannelMessage::Kind::ExitStatus: result.exit_status = message.exit_status; break;
            case ChannelMessage::Kind::Eof: break;
            case ChannelMessage::Kind::Closed: co_return result;
        }
    }
}

asio::awaitable<Result<Channel>> open_direct_tcpip(SshSession& session, std::string host, std::uint16_t port,
                                                   asio::ip::tcp::endpoint originator) {
    auto originator_address = originator.address().to_string();
    auto channel =
        co_await session.open_direct_tcpip_channel(host, port, std::move(originator_address), originator.port());
    if (!channel) {
        co_return fail(i18n::tr("сервер отказал в соединении с {host}:{port}: {e}",
                                {{"host", host}, {"port", std::to_string(port)}, {"e", channel.error().render()}}));
    }
    co_return std::move(*channel);
}

}  // namespace skelvane::ssh
