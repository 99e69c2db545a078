#include "session/connect_task.hpp"

namespace skelvane::session {

asio::awaitable<void> connect_session(EventSink sink, config::HostProfile profile, ssh::ConnectOptions options,
                                      std::shared_ptr<secrets::SecretStore> secrets, ssh::PromptSender prompts) {
    auto session =
        co_await ssh::establish_session(std::move(profile), std::move(options), std::move(secrets), std::move(prompts));
    if (session)
        sink.send(events::Connected{std::move(*session)});
    else
        sink.send(events::ConnectFailed{session.error().render()});
}

asio::awaitable<void> event_relay_task(ssh::PromptReceiver prompts, EventSink sink) {
    while (auto prompt = co_await prompts.receive()) sink.send(events::Prompt{std::move(*prompt)});
}

}  // namespace skelvane::session
