#pragma once
// The operating system's credential store: one secret per service and
// account. Errors are the store's own description of the failure; callers
// wrap them in their own (translated) message.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace skelvane::platform {

template <class T>
using CredentialResult = std::expected<T, std::string>;

struct CredentialEntry {
    std::string_view service;
    std::string_view account;
};

// Checks within `deadline` that the store can be used at all; reads,
// writes and deletes nothing.
CredentialResult<void> open_credential_store(CredentialEntry entry, std::chrono::milliseconds deadline);

// Each call below blocks the calling thread for at most `limit` and then
// fails with "the Secret Service did not answer within {limit} ms".

// Nothing when the entry does not exist.
CredentialResult<std::optional<std::string>> read_credential(CredentialEntry entry, std::chrono::milliseconds limit);
// Creates the entry or replaces its secret.
CredentialResult<void> write_credential(CredentialEntry entry, std::string_view secret,
                                        std::chrono::milliseconds limit);
// Succeeds also when there was no such entry.
CredentialResult<void> delete_credential(CredentialEntry entry, std::chrono::milliseconds limit);

}  // namespace skelvane::platform
