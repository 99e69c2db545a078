// PuTTY private key files, versions 2 and 3.
#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <map>
#include <memory>
#include <vector>

#include "core/base64.hpp"
#include "ssh/key_formats.hpp"
#include "ssh/key_material.hpp"
#include "ssh/wire.hpp"

namespace skelvane::ssh {
namespace {

// Limits on what a file may ask of the key derivation; PuTTY writes 8 MiB
// and passes tuned to a fraction of a second. Memory times passes bounds the
// time: 8 GiB of memory filled is some seconds on one core, far from an hour.
constexpr std::uint32_t kMaxArgon2MemoryKib = 256 * 1024;
constexpr std::uint64_t kMaxArgon2WorkKib = 8ull * 1024 * 1024;
constexpr std::uint32_t kMaxArgon2Lanes = 64;

std::unexpected<KeyFileError> damaged(std::string_view what) {
    return std::unexpected(unusable("damaged PuTTY key file (" + std::string(what) + ")"));
}

struct PpkFile {
    int version = 0;
    std::string algorithm, encryption, comment;
    std::string public_blob;
    std::string private_blob;                                // as stored: encrypted or not
    std::map<std::string, std::string, std::less<>> fields;  // the other "Name: value" lines
    std::string mac;                                         // decoded
};

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + (text.substr(end).starts_with("\r\n") ? 2 : 1));
    }
    return lines;
}

template <class Number>
std::optional<Number> decimal(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<std::string> hex_decode(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
        out += static_cast<char>(value);
    }
    return out;
}

std::expected<PpkFile, KeyFileError> parse_file(std::string_view text) {
    PpkFile file;
    auto lines = lines_of(text);
    std::size_t at = 0;
    auto header = [&](std::string_view line) -> std::optional<std::pair<std::string_view, std::string_view>> {
        auto colon = line.find(": ");
        if (colon == std::string_view::npos) return std::nullopt;
        return std::pair{line.substr(0, colon), line.substr(colon + 2)};
    };
    auto base64_lines = [&](std::string_view count_text) -> std::optional<std::string> {
        auto count = decimal<std::size_t>(count_text);
        if (!count || *count > lines.size() - at) return std::nullopt;
        std::string joined;
        for (std::size_t i = 0; i < *count; ++i) joined += lines[at++];
        return base64_decode(joined);
    };
    while (at < lines.size()) {
        auto field = header(lines[at++]);
        if (!field) {
            if (lines[at - 1].empty()) continue;
            return damaged("unexpected line");
        }
        auto [name, value] = *field;
        if (at == 1) {
            if (!name.starts_with("PuTTY-User-Key-File-")) return damaged("no PuTTY header");
            auto version = decimal<int>(name.substr(20));
            if (version != 2 && version != 3)
                return std::unexpected(unusable("unsupported PuTTY key file version " + file_excerpt(name.substr(20))));
            file.version = *version;
            file.algorithm = value;
        } else if (name == "Encryption") {
            file.encryption = value;
        } else if (name == "Comment") {
            file.comment = value;
        } else if (name == "Public-Lines") {
            auto blob = base64_lines(value);
            if (!blob) return damaged("public key");
            file.public_blob = std::move(*blob);
        } else if (name == "Private-Lines") {
            auto blob = base64_lines(value);
            if (!blob) return damaged("private key");
            file.private_blob = std::move(*blob);
        } else if (name == "Private-MAC") {
            auto mac = hex_decode(value);
            if (!mac) return damaged("MAC");
            file.mac = std::move(*mac);
        } else {
            file.fields.emplace(name, value);
        }
    }
    if (file.version == 0) return damaged("no PuTTY header");
    if (file.public_blob.empty() || file.private_blob.empty() || file.mac.empty()) return damaged("incomplete");
    return file;
}

struct Keys {
    WipedString cipher_key, iv, mac_key;
};

// Version 2: the cipher key from two SHA-1 hashes, a zero IV, and a SHA-1 MAC key.
Keys version2_keys(std::string_view passphrase) {
    auto sha1 = [](std::string_view data) {
        std::string digest(20, '\0');
        EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), nullptr, EVP_sha1(),
                   nullptr);
        return WipedString(std::move(digest));
    };
    Keys keys;
    for (std::uint32_t sequence = 0; sequence < 2; ++sequence) {
        WipedString input;
        put_uint32(input.value, sequence);
        input.value += passphrase;
        keys.cipher_key.value += sha1(input.value).value;
    }
    keys.cipher_key.value.resize(32);
    keys.iv.value.assign(16, '\0');
    WipedString mac_input("putty-private-key-file-mac-key");
    mac_input.value += passphrase;
    keys.mac_key.value = sha1(mac_input.value).value;
    return keys;
}

// Version 3: 80 bytes of Argon2 output, cut into cipher key, IV and MAC key.
std::expected<Keys, KeyFileError> version3_keys(const PpkFile& file, std::string_view passphrase) {
    auto field = [&](std::string_view name) -> std::string_view {
        auto found = file.fields.find(name);
        return found == file.fields.end() ? std::string_view() : std::string_view(found->second);
    };
    auto flavour = field("Key-Derivation");
    argon2_type type;
    if (flavour == "Argon2id") {
        type = Argon2_id;
    } else if (flavour == "Argon2i") {
        type = Argon2_i;
    } else if (flavour == "Argon2d") {
        type = Argon2_d;
    } else {
        return std::unexpected(unusable("unsupported key derivation " + file_excerpt(flavour)));
    }
    auto memory = decimal<std::uint32_t>(field("Argon2-Memory"));
    auto passes = decimal<std::uint32_t>(field("Argon2-Passes"));
    auto lanes = decimal<std::uint32_t>(field("Argon2-Parallelism"));
    auto salt = hex_decode(field("Argon2-Salt"));
    if (!memory || !passes || !lanes || !salt) return damaged("key derivation parameters");
    if (*memory > kMaxArgon2MemoryKib || std::uint64_t{*memory} * *passes > kMaxArgon2WorkKib ||
        *lanes > kMaxArgon2Lanes)
        return std::unexpected(unusable("the key derivation asks for too much memory or time"));

    WipedString output(std::string(80, '\0'));
    int status = argon2_hash(*passes, *memory, *lanes, passphrase.data(), passphrase.size(), salt->data(), salt->size(),
                             output.value.data(), output.value.size(), nullptr, 0, type, ARGON2_VERSION_13);
    if (status != ARGON2_OK)
        return std::unexpected(unusable(std::string("key derivation failed: ") + argon2_error_message(status)));
    Keys keys;
    keys.cipher_key.value = output.value.substr(0, 32);
    keys.iv.value = output.value.substr(32, 16);
    keys.mac_key.value = output.value.substr(48, 32);
    return keys;
}

std::optional<WipedString> decrypt(std::string_view encrypted, const Keys& keys) {
    if (encrypted.size() % 16) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    WipedString plain(std::string(encrypted.size() + 16, '\0'));
    int length = 0, final_length = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.value.data());
    if (!context ||
        !EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr,
                            reinterpret_cast<const unsigned char*>(keys.cipher_key.value.data()),
                            reinterpret_cast<const unsigned char*>(keys.iv.value.data())) ||
        !EVP_CIPHER_CTX_set_padding(context.get(), 0) ||
        !EVP_DecryptUpdate(context.get(), out, &length, reinterpret_cast<const unsigned char*>(encrypted.data()),
                           static_cast<int>(encrypted.size())) ||
        !EVP_DecryptFinal_ex(context.get(), out + length, &final_length)) {
        return std::nullopt;
    }
    plain.value.resize(static_cast<std::size_t>(length + final_length));
    return plain;
}

bool mac_matches(const PpkFile& file, std::string_view private_plain, const Keys& keys) {
    WipedString data;
    for (std::string_view part : {std::string_view(file.algorithm), std::string_view(file.encryption),
                                  std::string_view(file.comment), std::string_view(file.public_blob), private_plain}) {
        put_string(data.value, part);
    }
    const EVP_MD* digest = file.version == 2 ? EVP_sha1() : EVP_sha256();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC() wants a non-null key pointer even for the empty key of an unencrypted version 3 file.
    static const unsigned char empty = 0;
    const void* key = keys.mac_key.value.empty() ? static_cast<const void*>(&empty) : keys.mac_key.value.data();
    if (!HMAC(digest, key, static_cast<int>(keys.mac_key.value.size()),
              reinterpret_cast<const unsigned char*>(data.value.data()), data.value.size(), mac, &length)) {
        return false;
    }
    return length == file.mac.size() && CRYPTO_memcmp(mac, file.mac.data(), length) == 0;
}

std::optional<KeyMaterial> material_of(std::string_view algorithm, std::string_view public_blob,
                                       std::string_view private_blob) {
    WireReader pub(public_blob), priv(private_blob);
    auto name = pub.string();
    if (!name || *name != algorithm) return std::nullopt;
    if (algorithm == "ssh-rsa") {
        auto e = pub.mpint(), n = pub.mpint();
        auto d = priv.mpint(), p = priv.mpint(), q = priv.mpint(), iqmp = priv.mpint();
        if (!e || !n || !d || !p || !q || !iqmp) return std::nullopt;
        return rsa_material(*n, *e, *d, *iqmp, *p, *q);
    }
    if (algorithm.starts_with("ecdsa-sha2-")) {
        auto curve = pub.string(), point = pub.string();
        auto scalar = priv.mpint();
        if (!curve || !point || !scalar || "ecdsa-sha2-" + std::string(*curve) != algorithm) return std::nullopt;
        return ecdsa_material(*curve, *point, *scalar);
    }
    if (algorithm == "ssh-ed25519") {
        auto public_key = pub.string();
        auto seed = priv.string();
        if (!public_key || !seed || public_key->size() != 32 || seed->size() != 32) return std::nullopt;
        return ed25519_material(*seed, *public_key);
    }
    return std::nullopt;
}

}  // namespace

KeyResult load_ppk_key(std::string_view text, std::optional<std::string_view> passphrase) {
    auto file = parse_file(text);
    if (!file) return std::unexpected(std::move(file.error()));
    bool encrypted = file->encryption != "none";
    if (encrypted && file->encryption != "aes256-cbc")
        return std::unexpected(unusable("unsupported PuTTY key encryption " + file_excerpt(file->encryption)));
    if (encrypted && !passphrase)
        return std::unexpected(
            key_file_error(KeyFileProblem::NeedsPassphrase, "the key is encrypted and needs a pass phrase"));

    std::string_view secret = encrypted ? *passphrase : std::string_view();
    Keys keys;
    if (file->version == 2) {
        keys = version2_keys(secret);
    } else if (encrypted) {
        auto derived = version3_keys(*file, secret);
        if (!derived) return std::unexpected(std::move(derived.error()));
        keys = std::move(*derived);
    }

    std::optional<WipedString> plain;
    if (encrypted) {
        plain = decrypt(file->private_blob, keys);
        if (!plain) return damaged("private key length");
    } else {
        plain.emplace(file->private_blob);
    }
    if (!mac_matches(*file, plain->value, keys)) {
        if (encrypted) return std::unexpected(key_file_error(KeyFileProblem::WrongPassphrase, "wrong pass phrase"));
        return damaged("MAC check failed");
    }
    auto material = material_of(file->algorithm, file->public_blob, plain->value);
    if (!material) {
        bool known = file->algorithm == "ssh-rsa" || file->algorithm == "ssh-ed25519" ||
                     file->algorithm.starts_with("ecdsa-sha2-nistp");
        if (!known) return std::unexpected(unusable("unsupported key type " + file_excerpt(file->algorithm)));
        return damaged("key fields");
    }
    return import_key_material(*material);
}

}  // namespace skelvane::ssh
