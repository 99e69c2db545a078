#include "ssh/key_file.hpp"

#include "core/base64.hpp"
#include "platform/files.hpp"
#include "ssh/key_formats.hpp"
#include "ssh/key_material.hpp"
#include "ssh/wire.hpp"

namespace skelvane::ssh {
namespace {

constexpr std::size_t kMaxKeyFileSize = 1 << 20;
constexpr std::string_view kOpenSshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kOpenSshEnd = "-----END OPENSSH PRIVATE KEY-----";

std::string_view trim_start(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n' || text.front() == '\v' || text.front() == '\f')) {
        text.remove_prefix(1);
    }
    return text;
}

// What an OpenSSH key's header says about its encryption.
struct OpenSshHeader {
    std::string cipher;
    std::string kdf;
    std::uint32_t rounds = 0;
};

std::optional<OpenSshHeader> openssh_header(std::string_view text) {
    auto begin = text.find(kOpenSshBegin);
    auto end = text.find(kOpenSshEnd);
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) return std::nullopt;
    WipedString body;
    for (char c : text.substr(begin + kOpenSshBegin.size(), end - begin - kOpenSshBegin.size())) {
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') body.value += c;
    }
    auto decoded = base64_decode(body.value);
    if (!decoded) return std::nullopt;
    WipedString blob(std::move(*decoded));
    WireReader reader(blob.value);
    auto magic = reader.raw(15);
    auto cipher = reader.string();
    auto kdf = reader.string();
    auto options = reader.string();
    if (!magic || *magic != std::string_view("openssh-key-v1", 15) || !cipher || !kdf || !options) return std::nullopt;
    OpenSshHeader header{std::string(*cipher), std::string(*kdf)};
    if (header.kdf == "bcrypt") {
        WireReader kdf_options(*options);
        auto salt = kdf_options.string();
        auto rounds = kdf_options.uint32();
        if (!salt || !rounds) return std::nullopt;
        header.rounds = *rounds;
    }
    return header;
}

// The ciphers libssh decrypts OpenSSH keys with; it crashes on the others
// that ssh-keygen can write (aes256-gcm@openssh.com, chacha20-poly1305@openssh.com).
bool libssh_decrypts(std::string_view cipher) {
    for (std::string_view known :
         {"aes128-ctr", "aes192-ctr", "aes256-ctr", "aes128-cbc", "aes192-cbc", "aes256-cbc", "3des-cbc"}) {
        if (cipher == known) return true;
    }
    return false;
}

// ssh-keygen uses 16 rounds unless told otherwise; a damaged count must not
// keep a connection busy for hours.
constexpr std::uint32_t kMaxBcryptRounds = 1024;

// libssh asks for a pass phrase only for an encrypted key; being asked with
// none at hand is how such a key shows itself.
int refuse_passphrase(const char*, char*, size_t, int, int, void* asked) {
    *static_cast<bool*>(asked) = true;
    return -1;
}

}  // namespace

KeyResult load_openssh_key(std::string_view text, std::optional<std::string_view> passphrase) {
    auto header = openssh_header(text);
    if (!header) return std::unexpected(unusable("damaged OpenSSH key file"));
    bool encrypted = header->cipher != "none";
    if (encrypted && !libssh_decrypts(header->cipher))
        return std::unexpected(unusable("unsupported OpenSSH key encryption " + header->cipher));
    if (encrypted && (header->kdf != "bcrypt" || header->rounds > kMaxBcryptRounds))
        return std::unexpected(unusable("unsupported OpenSSH key derivation"));
    if (encrypted && !passphrase)
        return std::unexpected(
            key_file_error(KeyFileProblem::NeedsPassphrase, "the key is encrypted and needs a pass phrase"));
    WipedString secret(encrypted ? std::string(*passphrase) : std::string());
    WipedString copy{std::string(text)};  // libssh wants a terminated string
    bool asked = false;
    ssh_key key = nullptr;
    int status = ssh_pki_import_privkey_base64(copy.value.c_str(), encrypted ? secret.value.c_str() : nullptr,
                                               refuse_passphrase, &asked, &key);
    if (status == SSH_OK && key) return SshKey(key);
    if (asked)
        return std::unexpected(
            key_file_error(KeyFileProblem::NeedsPassphrase, "the key is encrypted and needs a pass phrase"));
    if (encrypted) return std::unexpected(key_file_error(KeyFileProblem::WrongPassphrase, "wrong pass phrase"));
    return std::unexpected(unusable("damaged or unsupported OpenSSH key"));
}

std::expected<SshKey, KeyFileError> load_private_key_text(std::string_view text,
                                                          std::optional<std::string_view> passphrase) {
    auto start = trim_start(text);
    if (start.starts_with("PuTTY-User-Key-File-")) return load_ppk_key(start, passphrase);
    if (text.find(kOpenSshBegin) != std::string_view::npos) return load_openssh_key(text, passphrase);
    if (start.starts_with("-----BEGIN ")) return load_pem_key(text, passphrase);
    if (start.starts_with("ssh-") || start.starts_with("ecdsa-sha2-"))
        return std::unexpected(unusable("this is a public key file; the private key is needed"));
    return std::unexpected(unusable("not a private key file"));
}

std::expected<SshKey, KeyFileError> load_private_key(const std::filesystem::path& path,
                                                     std::optional<std::string_view> passphrase) {
    auto text = platform::read_file(path, kMaxKeyFileSize);
    if (!text && text.error().kind == platform::ReadError::Kind::TooLarge)
        return std::unexpected(unusable("the file is too large to be a key file"));
    if (!text) return std::unexpected(unusable(std::move(text.error().text)));
    WipedString key_text(std::move(*text));
    return load_private_key_text(key_text.value, passphrase);
}

}  // namespace skelvane::ssh
