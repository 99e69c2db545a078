#include "ssh/public_key.hpp"

#include <openssl/evp.h>

#include <algorithm>

#include "core/base64.hpp"
#include "i18n/i18n.hpp"
#include "ssh/wire.hpp"

namespace skelvane::ssh {
namespace {

bool printable_name(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) { return c > ' ' && c < 0x7f; });
}

std::optional<std::string> exported_blob(ssh_key key) {
    char* text = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &text) != SSH_OK || !text) return std::nullopt;
    auto blob = base64_decode(text);
    ssh_string_free_char(text);
    return blob;
}

SshKey import_blob(std::string_view algorithm, std::string_view blob) {
    ssh_keytypes_e type = ssh_key_type_from_name(std::string(algorithm).c_str());
    if (type == SSH_KEYTYPE_UNKNOWN) return nullptr;
    ssh_key key = nullptr;
    if (ssh_pki_import_pubkey_base64(base64_encode(blob).c_str(), type, &key) != SSH_OK) return nullptr;
    return SshKey(key);
}

}  // namespace

std::optional<PublicKey> parse_public_key_blob(std::string_view blob) {
    WireReader reader(blob);
    auto name = reader.string();
    if (!name || !printable_name(*name)) return std::nullopt;
    PublicKey key{std::string(*name), std::string(blob)};
    if (ssh_key_type_from_name(key.algorithm.c_str()) == SSH_KEYTYPE_UNKNOWN) return key;
    // libssh knows this algorithm: the blob must be exactly a valid key of it.
    SshKey imported = import_blob(key.algorithm, blob);
    if (!imported) return std::nullopt;
    auto canonical = exported_blob(imported.get());
    if (!canonical || *canonical != blob) return std::nullopt;
    return key;
}

Result<PublicKey> public_key_of(ssh_key key) {
    auto blob = key ? exported_blob(key) : std::nullopt;
    std::optional<std::string_view> name;
    if (blob) name = WireReader(*blob).string();
    if (!name) {
        return std::unexpected(
            Error("libssh could not export the public key").context(i18n::tr("не удалось закодировать ключ")));
    }
    return PublicKey{std::string(*name), std::move(*blob)};
}

Result<SshKey> to_ssh_key(const PublicKey& key) {
    SshKey imported = import_blob(key.algorithm, key.blob);
    if (!imported) return fail("libssh does not support " + key.algorithm + " keys");
    return imported;
}

std::string key_fingerprint(const PublicKey& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(key.blob.data(), key.blob.size(), digest, &length, EVP_sha256(), nullptr);
    return "SHA256:" + base64_encode_unpadded(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string public_key_text(const PublicKey& key) { return key.algorithm + " " + base64_encode(key.blob); }

}  // namespace skelvane::ssh
