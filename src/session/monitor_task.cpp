#include "session/monitor_task.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "monitor/parse_metrics.hpp"
#include "ssh/exec.hpp"

namespace skelvane::session {
namespace {

TextResult<std::shared_ptr<monitor::MetricsSample>> sample_from(Result<ssh::ExecOutput> output,
                                                                const ssh::SshSession& session) {
    if (!output) return std::unexpected(output.error().render());
    // The channel of a lost connection just ends: what came so far is a cut
    // run, not a sample.
    if (!output->exit_status && session.is_closed()) return std::unexpected(i18n::tr("Соединение закрыто"));
    auto parsed = monitor::parse_metrics(decode_utf8_lossy(output->output));
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return std::make_shared<monitor::MetricsSample>(std::move(*parsed));
}

}  // namespace

asio::awaitable<void> monitor_sample_task(EventSink sink, std::shared_ptr<std::atomic<bool>> running,
                                          std::shared_ptr<ssh::SshSession> session, MonitorOptions options) {
    asio::steady_timer pause(co_await asio::this_coro::executor);
    bool failed_before = false;
    while (running->load()) {
        auto output = co_await ssh::exec_command(*session, options.command, {options.time_limit, options.max_output});
        events::MonitorSample event{sample_from(std::move(output), *session), std::chrono::steady_clock::now(), {}};
        const bool failed = !event.result;
        // A dropping connection can fail one run before it counts as closed;
        // the run after it then fails too, and one error is enough.
        if (failed && failed_before && session->is_closed()) co_return;
        auto [taken, taken_wait] = runtime::make_oneshot<bool>();
        event.taken = std::move(taken);
        sink.send(std::move(event));
        if (failed && session->is_closed()) co_return;
        failed_before = failed;

        pause.expires_after(options.period);
        co_await pause.async_wait(asio::use_awaitable);
        co_await taken_wait.receive();
    }
}

void MonitorSampler::start(const asio::any_io_executor& executor, EventSink sink,
                           std::shared_ptr<ssh::SshSession> session, MonitorOptions options) {
    if (running_ || !session) return;
    running_ = std::make_shared<std::atomic<bool>>(true);
    asio::co_spawn(executor, monitor_sample_task(std::move(sink), running_, std::move(session), std::move(options)),
                   asio::detached);
}

void MonitorSampler::stop() {
    if (!running_) return;
    running_->store(false);
    running_.reset();
}

}  // namespace skelvane::session
