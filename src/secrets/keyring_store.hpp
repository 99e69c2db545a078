#pragma once
// Secrets kept in the system credential store, one entry per key under the
// service "Skelvane". Holds no state but its time limit; each call goes to
// the store and blocks its thread meanwhile.
#include <chrono>

#include "secrets/secret_store.hpp"

namespace skelvane::secrets {

inline constexpr std::string_view KEYRING_SERVICE = "Skelvane";

// How long one call may wait for the credential store; a call that takes
// longer fails like any other ("связка ключей: {e}"), which authentication
// treats as no saved secret and asks the user instead.
inline constexpr std::chrono::milliseconds KEYRING_TIME_LIMIT{10000};

class KeyringStore final : public SecretStore {
public:
    explicit KeyringStore(std::chrono::milliseconds time_limit = KEYRING_TIME_LIMIT) : time_limit_(time_limit) {}

    Result<std::optional<std::string>> get(std::string_view key) override;
    Status set(std::string_view key, std::string_view secret) override;
    Status remove(std::string_view key) override;

private:
    std::chrono::milliseconds time_limit_;
};

}  // namespace skelvane::secrets
