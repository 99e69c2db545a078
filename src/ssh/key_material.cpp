#include "ssh/key_material.hpp"

#include <openssl/rand.h>

#include "core/base64.hpp"
#include "ssh/wire.hpp"

namespace skelvane::ssh {
namespace {

KeyMaterial material(std::string_view type, std::string public_fields) {
    KeyMaterial key;
    put_string(key.public_blob, type);
    key.public_blob += public_fields;
    return key;
}

}  // namespace

KeyFileError key_file_error(KeyFileProblem problem, std::string text) { return KeyFileError{problem, std::move(text)}; }

std::string file_excerpt(std::string_view text) {
    constexpr std::size_t kMaxQuoted = 40;
    std::string out;
    for (unsigned char c : text.substr(0, kMaxQuoted)) out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    if (text.size() > kMaxQuoted) out += "...";
    return out;
}

KeyMaterial rsa_material(std::string_view n, std::string_view e, std::string_view d, std::string_view iqmp,
                         std::string_view p, std::string_view q) {
    std::string public_fields;
    put_mpint(public_fields, e);
    put_mpint(public_fields, n);
    KeyMaterial key = material("ssh-rsa", std::move(public_fields));
    auto& out = key.private_fields.value;
    for (auto number : {n, e, d, iqmp, p, q}) put_mpint(out, number);
    return key;
}

KeyMaterial ecdsa_material(std::string_view curve, std::string_view point, std::string_view scalar) {
    std::string public_fields;
    put_string(public_fields, curve);
    put_string(public_fields, point);
    KeyMaterial key = material("ecdsa-sha2-" + std::string(curve), std::move(public_fields));
    auto& out = key.private_fields.value;
    put_string(out, curve);
    put_string(out, point);
    put_mpint(out, scalar);
    return key;
}

KeyMaterial ed25519_material(std::string_view seed, std::string_view public_key) {
    std::string public_fields;
    put_string(public_fields, public_key);
    KeyMaterial key = material("ssh-ed25519", std::move(public_fields));
    auto& out = key.private_fields.value;
    put_string(out, public_key);
    put_uint32(out, static_cast<std::uint32_t>(seed.size() + public_key.size()));
    out.append(seed).append(public_key);
    return key;
}

std::expected<SshKey, KeyFileError> import_key_material(const KeyMaterial& key) {
    auto type = WireReader(key.public_blob).string();
    if (!type) return std::unexpected(unusable("damaged key"));

    // The private section carries two equal check words, the key and an
    // empty comment, padded to 8 bytes.
    WipedString section;
    std::uint32_t check = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&check), sizeof check);
    put_uint32(section.value, check);
    put_uint32(section.value, check);
    put_string(section.value, *type);
    section.value += key.private_fields.value;
    put_string(section.value, "");
    for (std::uint8_t pad = 1; section.value.size() % 8 != 0; ++pad) put_byte(section.value, pad);
    return import_private_section(key.public_blob, section.value);
}

std::expected<SshKey, KeyFileError> import_private_section(std::string_view public_blob, std::string_view section) {
    auto type = WireReader(public_blob).string();
    if (!type) return std::unexpected(unusable("damaged key"));

    // openssh-key-v1 without encryption.
    WipedString blob;
    blob.value.append("openssh-key-v1", 15);  // with its terminating zero
    put_string(blob.value, "none");
    put_string(blob.value, "none");
    put_string(blob.value, "");
    put_uint32(blob.value, 1);
    put_string(blob.value, public_blob);
    put_string(blob.value, section);

    WipedString text("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    text.value.reserve(blob.value.size() * 2 + 128);
    WipedString encoded(base64_encode(blob.value));
    text.value += encoded.value;
    text.value += "\n-----END OPENSSH PRIVATE KEY-----\n";

    ssh_key imported = nullptr;
    if (ssh_pki_import_privkey_base64(text.value.c_str(), nullptr, nullptr, nullptr, &imported) != SSH_OK ||
        !imported) {
        return std::unexpected(unusable("libssh cannot use this " + file_excerpt(*type) + " key"));
    }
    return SshKey(imported);
}

}  // namespace skelvane::ssh
