#pragma once
// bcrypt_pbkdf, the key derivation of encrypted OpenSSH private keys: PBKDF2's
// shape with SHA-512 and a Blowfish-based hash (64 rounds of Blowfish's
// expensive key schedule per block), its output bytes spread over the key
// in stride. Ours, so that a file's round count can be given a budget.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ssh/wiped_string.hpp"

namespace skelvane::ssh {

// `key_length` bytes (at most 1024) from the pass phrase and salt; nothing when
// `keep_going` said no before the rounds were done (it is asked between
// hashes, every few milliseconds).
std::optional<WipedString> bcrypt_pbkdf(std::string_view passphrase, std::string_view salt, std::size_t key_length,
                                        std::uint32_t rounds, const std::function<bool()>& keep_going);

}  // namespace skelvane::ssh
