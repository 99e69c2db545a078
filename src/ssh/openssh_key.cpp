// OpenSSH private key files ("openssh-key-v1"), decoded and decrypted here:
// libssh gets only the plain key, rebuilt by import_private_section, so what
// this reader checked is exactly what is used.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/base64.hpp"
#include "ssh/bcrypt_pbkdf.hpp"
#include "ssh/key_formats.hpp"
#include "ssh/key_material.hpp"
#include "ssh/wire.hpp"

namespace skelvane::ssh {
namespace {

constexpr std::string_view kBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END OPENSSH PRIVATE KEY-----";

std::unexpected<KeyFileError> damaged() { return std::unexpected(unusable("damaged OpenSSH key file")); }

enum class Mode { None, Plain, Gcm, ChaCha };

// The ciphers ssh-keygen writes keys with.
struct Cipher {
    std::string_view name;
    std::size_t key_length, iv_length, block_size;
    Mode mode;
    const EVP_CIPHER* (*evp)();
};

constexpr std::size_t kTagLength = 16;

const Cipher kCiphers[] = {
    {"none", 0, 0, 8, Mode::None, nullptr},
    {"aes128-ctr", 16, 16, 16, Mode::Plain, EVP_aes_128_ctr},
    {"aes192-ctr", 24, 16, 16, Mode::Plain, EVP_aes_192_ctr},
    {"aes256-ctr", 32, 16, 16, Mode::Plain, EVP_aes_256_ctr},
    {"aes128-cbc", 16, 16, 16, Mode::Plain, EVP_aes_128_cbc},
    {"aes192-cbc", 24, 16, 16, Mode::Plain, EVP_aes_192_cbc},
    {"aes256-cbc", 32, 16, 16, Mode::Plain, EVP_aes_256_cbc},
    {"3des-cbc", 24, 8, 8, Mode::Plain, EVP_des_ede3_cbc},
    {"aes128-gcm@openssh.com", 16, 12, 16, Mode::Gcm, EVP_aes_128_gcm},
    {"aes256-gcm@openssh.com", 32, 12, 16, Mode::Gcm, EVP_aes_256_gcm},
    // Two ChaCha20 keys; a key file uses only the first (no length header).
    {"chacha20-poly1305@openssh.com", 64, 0, 8, Mode::ChaCha, nullptr},
};

struct OpenSshFile {
    const Cipher* cipher = nullptr;
    std::string_view kdf, kdf_options, public_blob, encrypted, tag;
};

// The bytes between the markers, white space removed, strictly Base64.
std::optional<WipedString> decoded_body(std::string_view text) {
    auto begin = text.find(kBegin);
    if (begin == std::string_view::npos) return std::nullopt;
    begin += kBegin.size();
    auto end = text.find(kEnd, begin);
    if (end == std::string_view::npos) return std::nullopt;
    WipedString body;
    for (char c : text.substr(begin, end - begin)) {
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') body.value += c;
    }
    auto decoded = base64_decode(body.value);
    if (!decoded) return std::nullopt;
    return WipedString(std::move(*decoded));
}

std::expected<OpenSshFile, KeyFileError> parse(std::string_view blob) {
    WireReader reader(blob);
    auto magic = reader.raw(15);
    auto cipher = reader.string();
    auto kdf = reader.string();
    auto options = reader.string();
    auto count = reader.uint32();
    if (!magic || *magic != std::string_view("openssh-key-v1", 15) || !cipher || !kdf || !options || !count)
        return damaged();
    if (*count != 1) return std::unexpected(unusable("an OpenSSH key file with more than one key"));
    auto public_blob = reader.string();
    auto encrypted = reader.string();
    if (!public_blob || !encrypted) return damaged();
    OpenSshFile file{nullptr, *kdf, *options, *public_blob, *encrypted, {}};
    auto known = std::ranges::find(kCiphers, *cipher, &Cipher::name);
    if (known == std::end(kCiphers))
        return std::unexpected(unusable("unsupported OpenSSH key encryption " + file_excerpt(*cipher)));
    file.cipher = &*known;
    if (file.cipher->mode == Mode::Gcm || file.cipher->mode == Mode::ChaCha) {
        auto tag = reader.raw(kTagLength);
        if (!tag) return damaged();
        file.tag = *tag;
    }
    if (!reader.empty() || file.encrypted.size() % file.cipher->block_size != 0) return damaged();
    return file;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* bytes_of(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// Runs `in` through a prepared decryption context; false when the final
// step (the tag check of GCM) fails.
bool run_cipher(EVP_CIPHER_CTX* context, std::string_view in, WipedString& out) {
    out.value.resize(in.size() + 32);
    int length = 0, final_length = 0;
    if (!EVP_DecryptUpdate(context, bytes_of(out.value), &length, bytes_of(in), static_cast<int>(in.size())) ||
        !EVP_DecryptFinal_ex(context, bytes_of(out.value) + length, &final_length))
        return false;
    out.value.resize(static_cast<std::size_t>(length + final_length));
    return true;
}

// chacha20-poly1305@openssh.com with sequence number 0 and no length header:
// the Poly1305 key is the first block of ChaCha20 under the first key, the
// tag covers the ciphertext, the text is encrypted from block 1 on.
bool chacha_poly_open(std::string_view key, const OpenSshFile& file, WipedString& out) {
    std::array<unsigned char, 16> iv{};  // OpenSSL's counter word, then the nonce: all zero
    WipedString poly_key(std::string(32, '\0'));
    CipherContext stream(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    if (!stream || !EVP_EncryptInit_ex(stream.get(), EVP_chacha20(), nullptr, bytes_of(key.substr(0, 32)), iv.data()) ||
        !EVP_EncryptUpdate(stream.get(), bytes_of(poly_key.value), &length, bytes_of(poly_key.value), 32))
        return false;

    std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "POLY1305", nullptr), EVP_MAC_free);
    if (!mac) return false;
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> poly(EVP_MAC_CTX_new(mac.get()), EVP_MAC_CTX_free);
    std::array<unsigned char, kTagLength> tag{};
    std::size_t tag_length = 0;
    if (!poly || !EVP_MAC_init(poly.get(), bytes_of(poly_key.value), 32, nullptr) ||
        !EVP_MAC_update(poly.get(), bytes_of(file.encrypted), file.encrypted.size()) ||
        !EVP_MAC_final(poly.get(), tag.data(), &tag_length, tag.size()) || tag_length != kTagLength ||
        CRYPTO_memcmp(tag.data(), file.tag.data(), kTagLength) != 0)
        return false;

    iv[0] = 1;
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    return context &&
           EVP_DecryptInit_ex(context.get(), EVP_chacha20(), nullptr, bytes_of(key.substr(0, 32)), iv.data()) &&
           run_cipher(context.get(), file.encrypted, out);
}

// The private section, or nothing when the key and IV do not open it (for
// the AEAD ciphers: the tag does not match).
std::optional<WipedString> decrypt(const OpenSshFile& file, std::string_view key_and_iv) {
    const Cipher& cipher = *file.cipher;
    const auto key = key_and_iv.substr(0, cipher.key_length);
    const auto iv = key_and_iv.substr(cipher.key_length);
    WipedString out;
    if (cipher.mode == Mode::ChaCha) {
        if (!chacha_poly_open(key, file, out)) return std::nullopt;
        return out;
    }
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context || !EVP_DecryptInit_ex(context.get(), cipher.evp(), nullptr, nullptr, nullptr)) return std::nullopt;
    if (cipher.mode == Mode::Gcm &&
        !EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr))
        return std::nullopt;
    if (!EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes_of(key), bytes_of(iv)) ||
        !EVP_CIPHER_CTX_set_padding(context.get(), 0))
        return std::nullopt;
    if (cipher.mode == Mode::Gcm &&
        !EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLength),
                             const_cast<char*>(file.tag.data())))
        return std::nullopt;
    if (!run_cipher(context.get(), file.encrypted, out)) return std::nullopt;
    return out;
}

// The two check words at the start of the private section agree.
bool checks_agree(std::string_view section) {
    WireReader reader(section);
    auto first = reader.uint32();
    auto second = reader.uint32();
    return first && second && *first == *second;
}

}  // namespace

KeyResult load_openssh_key(std::string_view text, std::optional<std::string_view> passphrase,
                           const DerivationBudget& budget) {
    auto blob = decoded_body(text);
    if (!blob) return damaged();
    auto file = parse(blob->value);
    if (!file) return std::unexpected(std::move(file.error()));
    const Cipher& cipher = *file->cipher;

    if (cipher.mode == Mode::None) {
        if (file->kdf != "none") return damaged();
        if (!checks_agree(file->encrypted)) return damaged();
        return import_private_section(file->public_blob, file->encrypted);
    }
    if (file->kdf != "bcrypt")
        return std::unexpected(unusable("unsupported OpenSSH key derivation " + file_excerpt(file->kdf)));
    WireReader options(file->kdf_options);
    auto salt = options.string();
    auto rounds = options.uint32();
    if (!salt || !rounds || *rounds == 0 || !options.empty()) return damaged();
    if (!passphrase)
        return std::unexpected(
            key_file_error(KeyFileProblem::NeedsPassphrase, "the key is encrypted and needs a pass phrase"));
    auto wrong = std::unexpected(key_file_error(KeyFileProblem::WrongPassphrase, "wrong pass phrase"));
    if (passphrase->empty()) return wrong;  // ssh-keygen encrypts with no empty pass phrase

    auto key_and_iv = bcrypt_pbkdf(*passphrase, *salt, cipher.key_length + cipher.iv_length, *rounds,
                                   [&] { return budget.keep_going(); });
    if (!key_and_iv) return std::unexpected(budget.spent_error());
    auto section = decrypt(*file, key_and_iv->value);
    if (!section || !checks_agree(section->value)) return wrong;
    return import_private_section(file->public_blob, section->value);
}

}  // namespace skelvane::ssh
