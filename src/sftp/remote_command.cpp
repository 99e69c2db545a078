/*
 * Runs one command on an SSH session and ends the wait early on a time limit or a cancel.
 * run_command makes a shared Run with its own strand and starts run_on_strand there, which opens
 * the channel, sends the exec request and then races collect against stopper. A cancel arrives
 * through watch_cancel, which sets the flag first and then wakes the timer on the strand. Once the
 * race is over, a cancel is reported before an expired limit, and both before any output.
 */
#include "sftp/remote_command.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <memory>

#include "i18n/i18n.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::sftp {

using namespace asio::experimental::awaitable_operators;

namespace {

using Strand = asio::strand<asio::any_io_executor>;

// The command runs on one strand; its stopper waits on `wake`, which the
// time limit ends, or a cancel (posted to the same strand).
struct Run {
    explicit Run(Strand strand) : strand(strand), wake(strand) {}
    Strand strand;
    asio::steady_timer wake;
    // Atomic because watch_cancel sets it outside the strand; `expired` is touched only on the
    // strand and needs no such care.
    std::atomic<bool> cancelled{false};
    bool expired = false;
};

// Holds the Run weakly while it waits, so a signal that comes after the command has ended finds
// nothing and does nothing.
asio::awaitable<void> watch_cancel(CancelSignal cancel, std::weak_ptr<Run> weak) {
    co_await cancel.receive();
    if (auto run = weak.lock()) {
        run->cancelled = true;
        asio::post(run->strand, [run] { run->wake.cancel(); });
    }
}

asio::awaitable<ssh::ExecOutput> collect(ssh::Channel& channel, std::size_t keep) {
    ssh::ExecOutput out;
    for (;;) {
        auto message = co_await channel.next_message();
        switch (message.kind) {
            case ssh::ChannelMessage::Kind::Data:
            case ssh::ChannelMessage::Kind::ExtendedData:
                // The output never grows past `keep`, so the subtraction cannot wrap. With keep 10
                // and 8 bytes held, a message of 5 adds 2, and later ones add 0.
                out.output.append(message.bytes, 0, std::min(message.bytes.size(), keep - out.output.size()));
                break;
            case ssh::ChannelMessage::Kind::ExitStatus: out.exit_status = message.exit_status; break;
            // Not the end of the loop: the exit status may still follow the end of the data, so
            // only Closed returns.
            case ssh::ChannelMessage::Kind::Eof: break;
            case ssh::ChannelMessage::Kind::Closed: co_return out;
        }
    }
}

// Closes the channel at the time limit or on a cancel, which ends collect();
// ends quietly when collect() finished first.
asio::awaitable<void> stopper(ssh::Channel& channel, Run& run) {
    // Cancelling a timer nobody waits on has no effect, so a cancel that came before the wait is
    // seen only through the flag.
    if (!run.cancelled) {
        std::error_code error;
        co_await run.wake.async_wait(asio::redirect_error(asio::use_awaitable, error));
        if (!error)
            run.expired = true;
        else if (!run.cancelled)
            co_return;
    }
    co_await channel.close();
}

asio::awaitable<Result<ssh::ExecOutput>> run_on_strand(std::shared_ptr<Run> run, ssh::SshSession& session,
                                                       std::string command, CommandOptions options) {
    auto channel = co_await session.open_session_channel();
    if (!channel) co_return std::unexpected(channel.error());
    // Catches a cancel that came while the channel was being opened, before the server is asked to
    // run anything.
    if (run->cancelled) co_return fail(i18n::tr("отменено"));
    auto sent = co_await channel->request_exec(std::move(command));
    if (!sent) co_return std::unexpected(sent.error());
    if (options.time_limit.count() > 0)
        run->wake.expires_after(options.time_limit);
    else
        run->wake.expires_at(asio::steady_timer::time_point::max());
    auto first = co_await (collect(*channel, options.keep) || stopper(*channel, *run));
    if (run->cancelled) co_return fail(i18n::tr("отменено"));
    if (run->expired) {
        // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 1000 ms gives 1.
        const auto secs = (options.time_limit.count() + 999) / 1000;
        co_return fail(i18n::tr("сервер не ответил за {secs} с", {{"secs", std::to_string(secs)}}));
    }
    if (first.index() != 0) co_return fail(i18n::tr("канал закрыт"));
    // A server that broke the protocol cut the output short.
    if (auto broken = channel->failure()) co_return fail(std::move(*broken));
    co_return std::move(std::get<0>(first));
}

}  // namespace

asio::awaitable<Result<ssh::ExecOutput>> run_command(ssh::SshSession& session, std::string command,
                                                     CommandOptions options, std::optional<CancelSignal> cancel) {
    auto executor = co_await asio::this_coro::executor;
    auto run = std::make_shared<Run>(asio::make_strand(executor));
    if (cancel) asio::co_spawn(executor, watch_cancel(std::move(*cancel), run), asio::detached);
    co_return co_await asio::co_spawn(run->strand, run_on_strand(run, session, std::move(command), options),
                                      asio::use_awaitable);
}

}  // namespace skelvane::sftp
