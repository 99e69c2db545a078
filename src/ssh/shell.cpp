#include "ssh/shell.hpp"

#include <algorithm>

#include "i18n/error_context.hpp"

namespace skelvane::ssh {
namespace {

std::uint32_t at_least_one(std::uint32_t cells) { return std::max<std::uint32_t>(cells, 1); }

}  // namespace

asio::awaitable<Result<Channel>> open_shell(SshSession& session, std::uint32_t columns, std::uint32_t rows) {
    auto channel = i18n::with_context(co_await session.open_session_channel(), "открытие канала");
    if (!channel) co_return std::unexpected(channel.error());
    std::string terminal = kTerminalType, env_name = "COLORTERM", env_value = "truecolor";
    auto pty = i18n::with_context(
        co_await channel->request_pty(std::move(terminal), at_least_one(columns), at_least_one(rows)), "запрос PTY");
    if (!pty) co_return std::unexpected(pty.error());
    (void)co_await channel->request_env(std::move(env_name), std::move(env_value));
    auto shell = i18n::with_context(co_await channel->request_shell(), "запуск shell");
    if (!shell) co_return std::unexpected(shell.error());
    co_return std::move(*channel);
}

asio::awaitable<Status> resize_shell(Channel& shell, std::uint32_t columns, std::uint32_t rows) {
    co_return co_await shell.window_change(at_least_one(columns), at_least_one(rows));
}

}  // namespace skelvane::ssh
