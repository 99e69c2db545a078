#include "ssh/key_file.hpp"

#include "platform/files.hpp"
#include "ssh/key_formats.hpp"
#include "ssh/key_material.hpp"

namespace skelvane::ssh {
namespace {

constexpr std::size_t kMaxKeyFileSize = 1 << 20;
constexpr std::string_view kOpenSshBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";

std::string_view trim_start(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n' || text.front() == '\v' || text.front() == '\f')) {
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace

bool DerivationBudget::keep_going() const {
    return std::chrono::steady_clock::now() < deadline && !(cancelled && cancelled());
}

KeyFileError DerivationBudget::spent_error() const {
    if (cancelled && cancelled()) return unusable("the key derivation was stopped");
    return unusable("the key derivation takes too long (the file asks for too many rounds)");
}

std::expected<SshKey, KeyFileError> load_private_key_text(std::string_view text,
                                                          std::optional<std::string_view> passphrase,
                                                          const DerivationBudget& budget) {
    auto start = trim_start(text);
    if (start.starts_with("PuTTY-User-Key-File-")) return load_ppk_key(start, passphrase);
    if (text.find(kOpenSshBegin) != std::string_view::npos) return load_openssh_key(text, passphrase, budget);
    if (start.starts_with("-----BEGIN ")) return load_pem_key(text, passphrase);
    if (start.starts_with("ssh-") || start.starts_with("ecdsa-sha2-"))
        return std::unexpected(unusable("this is a public key file; the private key is needed"));
    return std::unexpected(unusable("not a private key file"));
}

std::expected<SshKey, KeyFileError> load_private_key(const std::filesystem::path& path,
                                                     std::optional<std::string_view> passphrase,
                                                     const DerivationBudget& budget) {
    auto text = platform::read_file(path, kMaxKeyFileSize);
    if (!text && text.error().kind == platform::ReadError::Kind::TooLarge)
        return std::unexpected(unusable("the file is too large to be a key file"));
    if (!text) return std::unexpected(unusable(std::move(text.error().text)));
    WipedString key_text(std::move(*text));
    return load_private_key_text(key_text.value, passphrase, budget);
}

}  // namespace skelvane::ssh
