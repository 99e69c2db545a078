#include "ssh/agent_auth.hpp"

#include <libssh/libssh.h>

#include <vector>

#include "i18n/i18n.hpp"
#include "runtime/blocking.hpp"
#include "ssh/agent_client.hpp"
#include "ssh/agent_proxy.hpp"
#include "ssh/connection.hpp"

namespace skelvane::ssh {

namespace {

// What the user's agent offers, and the client that asked it.
struct AgentKeys {
    AgentClient client;
    std::vector<AgentIdentity> identities;
};

Result<AgentKeys> list_agent_keys() {
    auto client = AgentClient::connect_user_agent();
    if (!client) return std::unexpected(std::move(client.error()));
    auto identities = client->request_identities();
    if (!identities) return std::unexpected(std::move(identities.error()));
    return AgentKeys{std::move(*client), std::move(*identities)};
}

}  // namespace

asio::awaitable<Result<AuthReply>> agent_authenticate(Connection& connection, const std::string& login) {
    // The agent is another process behind a socket: it is asked, and the
    // proxy's socket made, on the blocking pool.
    auto keys = co_await runtime::run_blocking(list_agent_keys);
    if (!keys) co_return std::unexpected(std::move(keys.error()).context(i18n::tr("SSH-агент: список ключей")));
    const auto identities = std::move(keys->identities);
    if (identities.empty()) co_return fail(i18n::tr("В SSH-агенте нет ключей (добавьте через ssh-add)"));

    auto agent_error = [](const Error& e) { return fail(i18n::tr("SSH-агент: {e}", {{"e", e.render()}})); };
    // libssh offers every key its agent lists in one go; the proxy lists one
    // key at a time, so each refusal is seen and the next key can be tried.
    // libssh talks to the proxy synchronously, inside ssh_userauth_agent; the
    // proxy forwards only sign requests to the agent, each within the
    // agent's time limit (platform/agent_transport.hpp).
    auto proxy = co_await runtime::run_blocking([&] { return AgentProxy::start(std::move(keys->client)); });
    if (!proxy) co_return agent_error(proxy.error());
    const auto socket = (*proxy)->socket_path().string();
    if (ssh_options_set(connection.raw(), SSH_OPTIONS_IDENTITY_AGENT, socket.c_str()) < 0)
        co_return agent_error(Error(connection.last_error()));

    AuthReply last{AuthOutcome::Refused, 0};
    for (const auto& identity : identities) {
        (*proxy)->show(identity);
        auto reply =
            co_await auth_request(connection, [&] { return ssh_userauth_agent(connection.raw(), login.c_str()); });
        if (!reply) co_return agent_error(reply.error());
        if (reply->outcome != AuthOutcome::Refused) co_return *reply;
        last = *reply;
    }
    co_return last;
}

}  // namespace skelvane::ssh
