#include "ssh/agent_auth.hpp"

#include <libssh/libssh.h>

#include "i18n/i18n.hpp"
#include "ssh/agent_client.hpp"
#include "ssh/agent_proxy.hpp"
#include "ssh/connection.hpp"

namespace skelvane::ssh {

asio::awaitable<Result<AuthReply>> agent_authenticate(Connection& connection, const std::string& login) {
    auto client = AgentClient::connect_user_agent();
    auto identities = client ? client->request_identities() : std::unexpected(client.error());
    if (!identities)
        co_return std::unexpected(std::move(identities.error()).context(i18n::tr("SSH-агент: список ключей")));
    if (identities->empty()) co_return fail(i18n::tr("В SSH-агенте нет ключей (добавьте через ssh-add)"));

    auto agent_error = [](const Error& e) { return fail(i18n::tr("SSH-агент: {e}", {{"e", e.render()}})); };
    // libssh offers every key its agent lists in one go; the proxy lists one
    // key at a time, so each refusal is seen and the next key can be tried.
    auto proxy = AgentProxy::start(std::move(*client));
    if (!proxy) co_return agent_error(proxy.error());
    const auto socket = (*proxy)->socket_path().string();
    if (ssh_options_set(connection.raw(), SSH_OPTIONS_IDENTITY_AGENT, socket.c_str()) < 0)
        co_return agent_error(Error(connection.last_error()));

    AuthReply last{AuthOutcome::Refused, 0};
    for (const auto& identity : *identities) {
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
