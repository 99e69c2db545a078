#pragma once
// Private key files: OpenSSH (plain, or encrypted with any cipher ssh-keygen
// writes, decrypted here), PKCS#1 RSA (also with
// legacy PEM encryption), SEC1 EC, PKCS#8 (plain or encrypted) and PuTTY .ppk
// versions 2 and 3, for RSA, ECDSA (P-256, P-384, P-521) and Ed25519 keys.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ssh/ssh_key.hpp"

namespace skelvane::ssh {

enum class KeyFileProblem {
    NeedsPassphrase,  // the key is encrypted and no pass phrase was given
    WrongPassphrase,  // the pass phrase does not open the key
    Unusable,         // missing, unreadable, not a key, damaged, unsupported
};

struct KeyFileError {
    KeyFileProblem problem;
    // What went wrong, for "Не удалось загрузить ключ {path}: {e}"; never
    // contains key material or the pass phrase.
    std::string text;
};

// What deriving a key from a pass phrase may cost: the file chooses the
// rounds, so a damaged or hostile one must not hold a connection for hours.
struct DerivationBudget {
    static constexpr std::chrono::seconds kStandard{60};
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kStandard;
    // Asked along the way: true stops the derivation (the connection is gone).
    std::function<bool()> cancelled;

    bool keep_going() const;
    // Why a derivation stopped before its end.
    KeyFileError spent_error() const;
};

// The private key in `path`, ready for libssh to sign with. A pass phrase
// given for a key that is not encrypted is ignored.
std::expected<SshKey, KeyFileError> load_private_key(const std::filesystem::path& path,
                                                     std::optional<std::string_view> passphrase,
                                                     const DerivationBudget& budget = {});

// Same, from the bytes of a key file.
std::expected<SshKey, KeyFileError> load_private_key_text(std::string_view text,
                                                          std::optional<std::string_view> passphrase,
                                                          const DerivationBudget& budget = {});

}  // namespace skelvane::ssh
