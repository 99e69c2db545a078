#pragma once
// Private keys read from foreign formats (PEM through OpenSSL, PuTTY files)
// are rebuilt as an unencrypted OpenSSH private key in memory and imported
// into libssh from there, so every key libssh signs with came the same way.
#include <expected>
#include <string_view>

#include "ssh/key_file.hpp"
#include "ssh/wiped_string.hpp"

namespace skelvane::ssh {

struct KeyMaterial {
    std::string public_blob;
    // The private section's fields after the key type name.
    WipedString private_fields;
};

// Numbers are unsigned big-endian magnitudes.
KeyMaterial rsa_material(std::string_view n, std::string_view e, std::string_view d, std::string_view iqmp,
                         std::string_view p, std::string_view q);
// `curve` is "nistp256", "nistp384" or "nistp521"; `point` the uncompressed point.
KeyMaterial ecdsa_material(std::string_view curve, std::string_view point, std::string_view scalar);
KeyMaterial ed25519_material(std::string_view seed, std::string_view public_key);

std::expected<SshKey, KeyFileError> import_key_material(const KeyMaterial& material);
// The key of an OpenSSH private section in plain text (check words, key type
// and fields, comment, padding) with its public key blob.
std::expected<SshKey, KeyFileError> import_private_section(std::string_view public_blob, std::string_view section);

// Shared by the format readers.
KeyFileError key_file_error(KeyFileProblem problem, std::string text);
inline KeyFileError unusable(std::string text) { return key_file_error(KeyFileProblem::Unusable, std::move(text)); }
// A piece of the file's own text fit to quote in an error: at most a few
// dozen characters, anything but printable ASCII shown as '?'.
std::string file_excerpt(std::string_view text);

}  // namespace skelvane::ssh
