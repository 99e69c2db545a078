#pragma once
// One connection run of a session tab: the task that turns the engine's
// outcome into Connected or ConnectFailed, and the relay that carries the
// connection's prompts to the tab.
#include <asio/awaitable.hpp>

#include <memory>

#include "config/hosts.hpp"
#include "secrets/secret_store.hpp"
#include "session/event_sink.hpp"
#include "ssh/connect.hpp"

namespace skelvane::session {

// ssh::establish_session, then exactly one Connected or ConnectFailed on `sink`.
asio::awaitable<void> connect_session(EventSink sink, config::HostProfile profile, ssh::ConnectOptions options,
                                      std::shared_ptr<secrets::SecretStore> secrets, ssh::PromptSender prompts);

// Carries every prompt to the session tab as a Prompt event, in order, until
// every sender is gone (the connection task's and its handler's).
asio::awaitable<void> event_relay_task(ssh::PromptReceiver prompts, EventSink sink);

}  // namespace skelvane::session
