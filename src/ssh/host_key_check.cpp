#include "ssh/host_key_check.hpp"

#include "core/log.hpp"
#include "i18n/i18n.hpp"
#include "runtime/blocking.hpp"
#include "ssh/known_hosts.hpp"

namespace skelvane::ssh {

bool reject_server_key(RejectionSlot& rejection, std::string text) {
    rejection.store(std::move(text));
    return false;
}

asio::awaitable<Result<bool>> check_server_key(const ClientHandler& handler, PublicKey key) {
    // known_hosts is read, appended and rewritten (with fsync) on the blocking
    // pool: a slow disk must not stall the I/O threads.
    auto status = co_await runtime::run_blocking(
        [&] { return lookup_known_host(handler.known_hosts, handler.host, handler.port, key); });
    if (!status) {
        co_return reject_server_key(*handler.rejection,
                                    i18n::tr("Ошибка чтения known_hosts: {e}", {{"e", status.error().render()}}));
    }
    switch (*status) {
        case HostKeyStatus::Known: co_return true;
        case HostKeyStatus::Revoked:
            co_return reject_server_key(*handler.rejection, i18n::tr("Ключ сервера отозван (@revoked в known_hosts)"));
        case HostKeyStatus::Unknown:
        case HostKeyStatus::Changed: break;
    }

    auto [reply, answer] = runtime::make_oneshot<bool>();
    HostKeyPrompt prompt{handler.host, key.algorithm, key_fingerprint(key), std::move(reply), handler.port, *status};
    auto trusted = co_await ask(handler.prompts, std::move(prompt), std::move(answer));
    if (!trusted) co_return std::unexpected(trusted.error());
    if (!trusted->value_or(false)) co_return reject_server_key(*handler.rejection, i18n::tr("Ключ сервера не принят"));

    const bool changed = *status == HostKeyStatus::Changed;
    auto saved = co_await runtime::run_blocking([&] {
        return changed ? replace_known_host(handler.known_hosts, handler.host, handler.port, key)
                       : append_known_host(handler.known_hosts, handler.host, handler.port, key);
    });
    if (!saved) log::ssh()->warn("не удалось сохранить ключ хоста: {}", saved.error().render());
    co_return true;
}

}  // namespace skelvane::ssh
