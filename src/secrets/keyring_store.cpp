#include "secrets/keyring_store.hpp"

#include "i18n/i18n.hpp"
#include "platform/credential_store.hpp"

namespace skelvane::secrets {
namespace {

platform::CredentialEntry entry(std::string_view key) { return {KEYRING_SERVICE, key}; }

// The store's own description inside our one translated message.
std::unexpected<Error> keyring_error(std::string description) {
    return fail(i18n::tr("связка ключей: {e}", {{"e", std::move(description)}}));
}

}  // namespace

Result<std::optional<std::string>> KeyringStore::get(std::string_view key) {
    auto secret = platform::read_credential(entry(key), time_limit_);
    if (!secret) return keyring_error(std::move(secret.error()));
    return std::move(*secret);
}

Status KeyringStore::set(std::string_view key, std::string_view secret) {
    auto written = platform::write_credential(entry(key), secret, time_limit_);
    if (!written) return keyring_error(std::move(written.error()));
    return {};
}

Status KeyringStore::remove(std::string_view key) {
    auto deleted = platform::delete_credential(entry(key), time_limit_);
    if (!deleted) return keyring_error(std::move(deleted.error()));
    return {};
}

}  // namespace skelvane::secrets
