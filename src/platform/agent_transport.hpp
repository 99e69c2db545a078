#pragma once
// Transport to and from SSH agents. Both sides carry whole agent protocol
// messages (without the 4-byte length prefix of the wire); framing is the
// transport's affair, so a message-oriented channel such as Pageant fits too.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace skelvane::platform {

// How long one request may take, answer included. An agent that asks its
// user to confirm each use (ssh-add -c) waits for that answer within it.
inline constexpr std::chrono::seconds kAgentTimeLimit{30};

// One open connection to an agent. Its calls block: callers on the I/O
// runtime make them through runtime::run_blocking.
class AgentConnection {
public:
    virtual ~AgentConnection() = default;
    // Sends one request and waits for its reply, at most kAgentTimeLimit.
    virtual Result<std::string> transact(std::string_view request) = 0;
};

// The user's agent: here the Unix socket named by SSH_AUTH_SOCK.
Result<std::unique_ptr<AgentConnection>> connect_user_agent();
// An agent listening on the given Unix socket.
Result<std::unique_ptr<AgentConnection>> connect_agent_socket(const std::filesystem::path& socket);

// A private agent endpoint: a Unix socket in a new folder only this user can
// enter. Every request an SSH client sends it is answered with what `handler`
// returns; requests are handled one at a time on the endpoint's own thread.
// Destroying the endpoint stops the thread and removes socket and folder.
class AgentEndpoint {
public:
    using Handler = std::function<std::string(std::string_view request)>;
    virtual ~AgentEndpoint() = default;
    // For SSH_AUTH_SOCK or libssh's SSH_OPTIONS_IDENTITY_AGENT.
    virtual const std::filesystem::path& socket_path() const = 0;
};

Result<std::unique_ptr<AgentEndpoint>> open_agent_endpoint(AgentEndpoint::Handler handler);

}  // namespace skelvane::platform
