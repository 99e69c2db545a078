#include "session/forward_task.hpp"

#include "forward/start_forward.hpp"

namespace skelvane::session {

asio::awaitable<void> start_forward_task(EventSink sink, std::shared_ptr<ssh::SshSession> session,
                                         std::uint64_t forward_id, config::PortForward spec) {
    auto started = co_await forward::start_forward(std::move(session), std::move(spec));
    events::ForwardResult result{forward_id, std::unexpected(std::string())};
    if (started)
        result.result = std::move(*started);
    else
        result.result = std::unexpected(started.error().render());
    sink.send(std::move(result));
}

}  // namespace skelvane::session
