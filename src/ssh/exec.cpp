#include "ssh/exec.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "i18n/i18n.hpp"

namespace skelvane::ssh {

using namespace asio::experimental::awaitable_operators;

namespace {

struct Collected {
    ExecOutput result;
    bool too_long = false;
};

asio::awaitable<Collected> collect(Channel& channel, std::size_t max_output) {
    Collected collected;
    for (;;) {
        auto message = co_await channel.next_message();
        switch (message.kind) {
            case ChannelMessage::Kind::Data:
            case ChannelMessage::Kind::ExtendedData:
                if (message.bytes.size() > max_output - collected.result.output.size()) {
                    collected.too_long = true;
                    co_await channel.close();
                    co_return collected;
                }
                collected.result.output += message.bytes;
                break;
            case ChannelMessage::Kind::ExitStatus: collected.result.exit_status = message.exit_status; break;
            case ChannelMessage::Kind::Eof: break;
            case ChannelMessage::Kind::Closed: co_return collected;
        }
    }
}

// Closes the channel once the limit has passed, which ends collect().
asio::awaitable<void> expire(Channel& channel, std::chrono::milliseconds limit, bool& expired) {
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    std::error_code error;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;  // collect() finished first
    expired = true;
    co_await channel.close();
}

std::string whole_units(std::uint64_t amount, std::uint64_t unit) { return std::to_string((amount + unit - 1) / unit); }

}  // namespace

asio::awaitable<Result<ExecOutput>> exec_command(SshSession& session, std::string command) {
    co_return co_await exec_command(session, std::move(command), ExecLimits{});
}

asio::awaitable<Result<ExecOutput>> exec_command(SshSession& session, std::string command, ExecLimits limits) {
    auto channel = co_await session.open_session_channel();
    if (!channel) co_return std::unexpected(channel.error());
    // A refused "exec" needs no handling here: the server then closes the
    // channel and the output stays empty.
    auto sent = co_await channel->request_exec(std::move(command));
    if (!sent) co_return std::unexpected(sent.error());
    Collected collected;
    if (limits.time_limit.count() > 0) {
        bool expired = false;
        auto first = co_await (collect(*channel, limits.max_output) || expire(*channel, limits.time_limit, expired));
        // The channel closed by expire() can let collect() finish first.
        if (expired) {
            auto secs = std::chrono::duration_cast<std::chrono::milliseconds>(limits.time_limit).count();
            co_return fail(i18n::tr("сервер не ответил за {secs} с", {{"secs", whole_units(secs, 1000)}}));
        }
        collected = std::move(std::get<0>(first));
    } else {
        collected = co_await collect(*channel, limits.max_output);
    }
    if (auto broken = channel->failure()) co_return fail(std::move(*broken));
    if (collected.too_long) {
        co_return fail(i18n::tr("вывод команды превысил {mib} МБ", {{"mib", whole_units(limits.max_output, 1 << 20)}}));
    }
    co_return std::move(collected.result);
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
