#pragma once
// The readers behind load_private_key, one per family of formats.
#include <expected>
#include <optional>
#include <string_view>

#include "ssh/key_file.hpp"

namespace skelvane::ssh {

using KeyResult = std::expected<SshKey, KeyFileError>;

// "-----BEGIN OPENSSH PRIVATE KEY-----"
KeyResult load_openssh_key(std::string_view text, std::optional<std::string_view> passphrase,
                           const DerivationBudget& budget);
// PKCS#1 RSA, SEC1 EC and PKCS#8, encrypted or not.
KeyResult load_pem_key(std::string_view text, std::optional<std::string_view> passphrase);
// "PuTTY-User-Key-File-2" and "-3".
KeyResult load_ppk_key(std::string_view text, std::optional<std::string_view> passphrase);

}  // namespace skelvane::ssh
