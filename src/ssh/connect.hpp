#pragma once
// One connection run: a saved host becomes a live, authenticated
// connection or one error (session/connect_task reports it to the tab).
#include <asio/awaitable.hpp>

#include <memory>

#include "config/hosts.hpp"
#include "core/error.hpp"
#include "secrets/secret_store.hpp"
#include "ssh/connection_records.hpp"
#include "ssh/prompts.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::ssh {

// TCP connect within the options' time-out, SSH handshake, host-key check
// (prompts go to `prompts`), authentication. The error renders as the text
// the tab shows.
asio::awaitable<Result<std::shared_ptr<SshSession>>> establish_session(config::HostProfile profile,
                                                                       ConnectOptions options,
                                                                       std::shared_ptr<secrets::SecretStore> secrets,
                                                                       PromptSender prompts);

}  // namespace skelvane::ssh
