#include "ssh/key_file.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/base64.hpp"
#include "fixtures/libssh_session.hpp"
#include "fixtures/temp_dir.hpp"
#include "ssh/public_key.hpp"
#include "ssh/wire.hpp"

namespace skelvane::ssh {
namespace {

using testing::read_file;
using testing::run_program;
using testing::TempDir;

constexpr std::string_view kPassphrase = "correct horse";

struct KeyCase {
    std::string name;      // file name inside the key folder
    std::string expected;  // "<algorithm> <base64>" of its public key
    bool encrypted;
};

void run(const std::vector<std::string>& argv) {
    auto result = run_program(argv, {}, true);
    ASSERT_EQ(result.status, 0) << argv[0] << " " << argv[1] << ": " << result.output;
}

std::string public_text_of(const std::filesystem::path& pub) {
    auto text = read_file(pub);
    auto second_space = text.find(' ', text.find(' ') + 1);
    return text.substr(0, std::min(second_space, text.find('\n')));
}

// Every file format the loader reads, made by the tools that write them.
class KeyFiles {
public:
    KeyFiles() {
        dir_.write("pass", std::string(kPassphrase) + "\n");
        auto pass_file = (dir_ / "pass").string();
        auto path = [&](const std::string& name) { return (dir_ / name).string(); };
        auto copy = [&](const std::string& from, const std::string& to) {
            testing::write_file(dir_ / to, read_file(dir_ / from));
            std::filesystem::permissions(dir_ / to,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        };
        struct Base {
            std::string name, type, bits;
        };
        for (const auto& [name, type, bits] : std::vector<Base>{{"ed25519", "ed25519", "256"},
                                                                {"rsa", "rsa", "2048"},
                                                                {"ecdsa256", "ecdsa", "256"},
                                                                {"ecdsa384", "ecdsa", "384"},
                                                                {"ecdsa521", "ecdsa", "521"}}) {
            run({"ssh-keygen", "-q", "-t", type, "-b", bits, "-N", "", "-C", "test key", "-f", path(name)});
            auto expected = public_text_of(dir_ / (name + ".pub"));
            auto add = [&](const std::string& file, bool encrypted) { cases_.push_back({file, expected, encrypted}); };
            add(name, false);

            copy(name, name + ".enc");
            run({"ssh-keygen", "-q", "-p", "-P", "", "-N", std::string(kPassphrase), "-f", path(name + ".enc")});
            add(name + ".enc", true);
            if (type == "ed25519") {
                // Every cipher ssh-keygen writes keys with, and more rounds than its default.
                for (std::string cipher :
                     {"aes128-ctr", "aes192-ctr", "aes128-cbc", "aes256-cbc", "3des-cbc", "aes128-gcm@openssh.com",
                      "aes256-gcm@openssh.com", "chacha20-poly1305@openssh.com"}) {
                    copy(name, name + "." + cipher);
                    run({"ssh-keygen", "-q", "-p", "-P", "", "-N", std::string(kPassphrase), "-Z", cipher, "-f",
                         path(name + "." + cipher)});
                    add(name + "." + cipher, true);
                }
            }

            for (auto [suffix, format] : {std::pair{".pem", "PEM"}, std::pair{".p8", "PKCS8"}}) {
                if (type == "ed25519") continue;  // ssh-keygen writes Ed25519 only in its own format
                for (bool encrypted : {false, true}) {
                    auto file = name + suffix + (encrypted ? ".enc" : "");
                    copy(name, file);
                    run({"ssh-keygen", "-q", "-p", "-P", "", "-N", encrypted ? std::string(kPassphrase) : "", "-m",
                         format, "-f", path(file)});
                    add(file, encrypted);
                }
            }

            for (std::string version : {"2", "3"}) {
                for (bool encrypted : {false, true}) {
                    auto file = name + ".v" + version + (encrypted ? ".enc" : "") + ".ppk";
                    std::vector<std::string> argv{"puttygen", path(name), "-O",          "private",
                                                  "-o",       path(file), "--ppk-param", "version=" + version};
                    if (encrypted) argv.insert(argv.end(), {"--new-passphrase", pass_file});
                    run(argv);
                    add(file, encrypted);
                }
            }
        }

        for (std::string kdf : {"argon2i", "argon2d"}) {
            auto file = "ed25519." + kdf + ".ppk";
            run({"puttygen", path("ed25519"), "-O", "private", "-o", path(file), "--ppk-param", "kdf=" + kdf,
                 "--new-passphrase", pass_file});
            cases_.push_back({file, public_text_of(dir_ / "ed25519.pub"), true});
        }

        // PKCS#8 Ed25519 comes from OpenSSL; its public key is the DER's last 32 bytes.
        run({"openssl", "genpkey", "-algorithm", "ed25519", "-out", path("ed25519.p8")});
        run({"openssl", "pkey", "-in", path("ed25519.p8"), "-pubout", "-outform", "DER", "-out", path("ed.der")});
        auto der = read_file(dir_ / "ed.der");
        std::string blob;
        for (std::string_view part : {std::string_view("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19)}) blob += part;
        blob += der.substr(der.size() - 32);
        auto expected = public_key_text(*parse_public_key_blob(blob));
        cases_.push_back({"ed25519.p8", expected, false});
        run({"openssl", "pkcs8", "-topk8", "-in", path("ed25519.p8"), "-out", path("ed25519.p8.enc"), "-passout",
             "pass:" + std::string(kPassphrase)});
        cases_.push_back({"ed25519.p8.enc", expected, true});
        // Legacy PEM encryption of a PKCS#1 RSA key ("Proc-Type: 4,ENCRYPTED").
        run({"openssl", "rsa", "-in", path("rsa.pem"), "-traditional", "-aes256", "-passout",
             "pass:" + std::string(kPassphrase), "-out", path("rsa.legacy.pem")});
        cases_.push_back({"rsa.legacy.pem", public_text_of(dir_ / "rsa.pub"), true});
    }

    const TempDir& dir() const { return dir_; }
    const std::vector<KeyCase>& cases() const { return cases_; }

private:
    TempDir dir_;
    std::vector<KeyCase> cases_;
};

const KeyFiles& key_files() {
    static KeyFiles files;
    return files;
}

// Proof that libssh signs with the key: a real server accepts it.
bool authenticates(const testing::Sshd& sshd, ssh_key key) {
    auto session = testing::connect_libssh(sshd);
    return session && ssh_userauth_publickey(session.get(), nullptr, key) == SSH_AUTH_SUCCESS;
}

TEST(KeyFile, LoadsEveryFormatAndTheKeySigns) {
    const auto& files = key_files();
    testing::SshdOptions options;
    for (const auto& c : files.cases()) options.authorized_keys.push_back(c.expected);
    testing::Sshd sshd(options);

    for (const auto& c : files.cases()) {
        SCOPED_TRACE(c.name);
        auto path = files.dir() / c.name;
        if (c.encrypted) {
            auto without = load_private_key(path, std::nullopt);
            ASSERT_FALSE(without);
            EXPECT_EQ(without.error().problem, KeyFileProblem::NeedsPassphrase) << without.error().text;
            auto wrong = load_private_key(path, "wrong horse");
            ASSERT_FALSE(wrong);
            EXPECT_EQ(wrong.error().problem, KeyFileProblem::WrongPassphrase) << wrong.error().text;
        }
        // A pass phrase given for a plain key is ignored.
        auto key = load_private_key(path, kPassphrase);
        ASSERT_TRUE(key) << key.error().text;
        EXPECT_TRUE(ssh_key_is_private(key->get()));
        EXPECT_EQ(public_key_text(*public_key_of(key->get())), c.expected);
        EXPECT_TRUE(authenticates(sshd, key->get()));
    }
}

// More rounds than ssh-keygen's default are the user's choice, not damage.
// Without a deadline: how long they take on a busy machine is not the point
// (the budget has its own test, KeyDerivationStopsAtItsBudget).
TEST(KeyFile, TakesTheRoundsTheUserChose) {
    const auto& files = key_files();
    TempDir dir;
    dir.write("many", read_file(files.dir() / "ed25519"));
    std::filesystem::permissions(dir / "many",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    run({"ssh-keygen", "-q", "-p", "-P", "", "-N", std::string(kPassphrase), "-a", "1100", "-f",
         (dir / "many").string()});
    DerivationBudget unlimited;
    unlimited.deadline = std::chrono::steady_clock::time_point::max();
    auto key = load_private_key(dir / "many", kPassphrase, unlimited);
    ASSERT_TRUE(key) << key.error().text;
    EXPECT_EQ(public_key_text(*public_key_of(key->get())), public_text_of(files.dir() / "ed25519.pub"));
}

TEST(KeyFile, PublicKeyMatchesSshKeygen) {
    const auto& files = key_files();
    for (std::string name : {"ed25519", "rsa.pem", "ecdsa384.p8", "ecdsa521"}) {
        auto keygen = run_program({"ssh-keygen", "-y", "-f", (files.dir() / name).string()});
        ASSERT_EQ(keygen.status, 0);
        auto key = load_private_key(files.dir() / name, std::nullopt);
        ASSERT_TRUE(key) << name;
        EXPECT_EQ(keygen.output.substr(0, keygen.output.find_first_of(" \n", keygen.output.find(' ') + 1)),
                  public_key_text(*public_key_of(key->get())));
    }
}

TEST(KeyFile, UnusableFilesGiveATextNeverACrash) {
    const auto& files = key_files();
    TempDir dir;
    auto ppk = read_file(files.dir() / "ed25519.v3.ppk");
    auto openssh = read_file(files.dir() / "ecdsa256");
    auto tampered_public = ppk;
    tampered_public[tampered_public.find("Public-Lines: 2\n") + 30] ^= 1;
    auto greedy_argon = read_file(files.dir() / "ed25519.v3.enc.ppk");
    greedy_argon.replace(greedy_argon.find("Argon2-Memory: 8192"), 19, "Argon2-Memory: 4000000000");
    // Within what libargon2 takes, but a gigabyte, or hours of passes.
    auto gigabyte_argon = read_file(files.dir() / "ed25519.v3.enc.ppk");
    gigabyte_argon.replace(gigabyte_argon.find("Argon2-Memory: 8192"), 19, "Argon2-Memory: 1048576");
    auto slow_argon = read_file(files.dir() / "ed25519.v3.enc.ppk");
    const auto passes_at = slow_argon.find("Argon2-Passes: ");
    slow_argon.replace(passes_at, slow_argon.find('\n', passes_at) - passes_at, "Argon2-Passes: 100000");

    // PKCS#8 with PBKDF2 asking for 8,388,607 iterations (made with 32,768).
    run({"openssl", "pkcs8", "-topk8", "-in", (files.dir() / "ecdsa256.p8").string(), "-outform", "DER", "-iter",
         "32768", "-passout", "pass:" + std::string(kPassphrase), "-out", (dir / "slow.der").string()});
    auto der = read_file(dir / "slow.der");
    const std::string iterations("\x02\x03\x00\x80\x00", 5);
    ASSERT_NE(der.find(iterations), std::string::npos);
    der.replace(der.find(iterations), iterations.size(), std::string("\x02\x03\x7f\xff\xff", 5));
    auto slow_pbkdf2 =
        "-----BEGIN ENCRYPTED PRIVATE KEY-----\n" + base64_encode(der) + "\n-----END ENCRYPTED PRIVATE KEY-----\n";

    struct Case {
        std::string name, text, expected;
    };
    std::vector<Case> cases{
        {"empty", "", "not a private key file"},
        {"binary", std::string("\0\x01\x02\xff", 4), "not a private key file"},
        {"public", read_file(files.dir() / "rsa.pub"), "this is a public key file; the private key is needed"},
        {"truncated openssh", openssh.substr(0, openssh.size() / 2), "damaged OpenSSH key file"},
        {"openssh body", openssh.substr(0, 100) + "!!!!\n-----END OPENSSH PRIVATE KEY-----\n",
         "damaged OpenSSH key file"},
        {"pem garbage", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n",
         "damaged or unsupported PEM key"},
        {"ppk mac", tampered_public, "damaged PuTTY key file"},
        {"ppk truncated", ppk.substr(0, ppk.find("Private-Lines")), "damaged PuTTY key file"},
        {"ppk version", "PuTTY-User-Key-File-1: ssh-rsa\n", "unsupported PuTTY key file version 1"},
        {"ppk argon2", greedy_argon, "the key derivation asks for too much memory or time"},
        {"ppk argon2 gigabyte", gigabyte_argon, "the key derivation asks for too much memory or time"},
        {"ppk argon2 passes", slow_argon, "the key derivation asks for too much memory or time"},
        {"pkcs8 pbkdf2", slow_pbkdf2, "the key derivation asks for too much memory or time"},
    };
    for (const auto& c : cases) {
        dir.write(c.name, c.text);
        auto key = load_private_key(dir / c.name, c.name.starts_with("ppk argon2") || c.name == "pkcs8 pbkdf2"
                                                      ? std::optional(kPassphrase)
                                                      : std::nullopt);
        ASSERT_FALSE(key) << c.name;
        EXPECT_EQ(key.error().problem, KeyFileProblem::Unusable) << c.name;
        EXPECT_TRUE(key.error().text.starts_with(c.expected)) << c.name << ": " << key.error().text;
    }

    auto missing = load_private_key(dir / "missing", std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, "No such file or directory");
    auto folder = load_private_key(dir.path(), std::nullopt);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text, "Is a directory");
}

// An OpenSSH key file with its header (cipher, key derivation and its
// options) replaced and `glued` written straight after the BEGIN marker.
std::string openssh_with_header(std::string_view file, std::string_view cipher, std::string_view kdf,
                                std::string_view options, std::string_view glued = {}) {
    constexpr std::string_view kBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    constexpr std::string_view kEnd = "-----END OPENSSH PRIVATE KEY-----";
    std::string body;
    for (char c : file.substr(kBegin.size(), file.find(kEnd) - kBegin.size()))
        if (c != '\n') body += c;
    auto blob = base64_decode(body).value();
    WireReader reader(blob);
    (void)reader.raw(15);
    for (int field = 0; field < 3; ++field) (void)reader.string();
    std::string rebuilt("openssh-key-v1", 15);
    put_string(rebuilt, cipher);
    put_string(rebuilt, kdf);
    put_string(rebuilt, options);
    rebuilt += reader.rest();
    return std::string(kBegin) + std::string(glued) + "\n" + base64_encode(rebuilt) + "\n" + std::string(kEnd) + "\n";
}

// libssh is handed only the key this reader decrypted, so text glued onto
// the BEGIN line is read the same by both: decoded with the rest, or the
// whole file refused. A file that shows a mild header (aes256-ctr, 16 rounds)
// in front of a ChaCha20 one with 2^31-1 rounds used to crash libssh.
TEST(KeyFile, WhatIsCheckedIsWhatIsUsed) {
    const auto& files = key_files();
    const auto plain = read_file(files.dir() / "ed25519.enc");
    constexpr std::string_view kBegin = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    auto glued = plain;
    glued.erase(kBegin.size() - 1, 1);  // the first Base64 line joins the BEGIN line
    auto key = load_private_key_text(glued, kPassphrase);
    ASSERT_TRUE(key) << key.error().text;
    EXPECT_EQ(public_key_text(*public_key_of(key->get())), public_text_of(files.dir() / "ed25519.pub"));

    const auto chacha = read_file(files.dir() / "ed25519.chacha20-poly1305@openssh.com");
    std::string salt_and_rounds;
    put_string(salt_and_rounds, std::string(16, 's'));
    put_uint32(salt_and_rounds, 0x7fffffff);
    auto hostile = openssh_with_header(chacha, "chacha20-poly1305@openssh.com", "bcrypt", salt_and_rounds);
    auto mild = openssh_with_header(plain, "aes256-ctr", "bcrypt",
                                    salt_and_rounds.substr(0, 20) + std::string("\0\0\0\x10", 4));
    // The mild file's first 60 Base64 characters (45 bytes: magic, cipher,
    // kdf and part of the options) glued in front of the hostile body.
    auto mild_body = mild.substr(kBegin.size(), 60);
    auto trick = hostile;
    trick.insert(kBegin.size() - 1, mild_body);
    DerivationBudget quick;
    quick.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (const auto& file : {trick, hostile}) {
        auto tricked = load_private_key_text(file, "any", quick);
        ASSERT_FALSE(tricked);
        EXPECT_EQ(tricked.error().problem, KeyFileProblem::Unusable) << tricked.error().text;
    }
}

// The rounds are the file's choice; what stops a derivation is its budget of
// time or its cancellation, with a text that says so.
TEST(KeyFile, KeyDerivationStopsAtItsBudget) {
    const auto& files = key_files();
    std::string salt_and_rounds;
    put_string(salt_and_rounds, std::string(16, 's'));
    put_uint32(salt_and_rounds, 0x7fffffff);
    const auto endless =
        openssh_with_header(read_file(files.dir() / "ed25519.enc"), "aes256-ctr", "bcrypt", salt_and_rounds);

    DerivationBudget short_budget;
    short_budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    auto late = load_private_key_text(endless, kPassphrase, short_budget);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().problem, KeyFileProblem::Unusable);
    EXPECT_EQ(late.error().text, "the key derivation takes too long (the file asks for too many rounds)");

    std::atomic<bool> gone{false};
    DerivationBudget cancellable;
    cancellable.cancelled = [&] { return gone.load(); };
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gone = true;
    });
    auto stopped = load_private_key_text(endless, kPassphrase, cancellable);
    closer.join();
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().text, "the key derivation was stopped");
}

TEST(KeyFile, ErrorsQuoteOnlyAShortPrintablePieceOfTheFile) {
    const auto& files = key_files();
    std::string junk;
    while (junk.size() < 200'000) junk += "\x1b[2J\xff\xfe\x07\x01 ";
    auto ppk = read_file(files.dir() / "ed25519.v3.enc.ppk");
    auto replaced = [](std::string text, std::string_view what, std::string_view with) {
        return text.replace(text.find(what), what.size(), with);
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ppk version", replaced(ppk, "PuTTY-User-Key-File-3", "PuTTY-User-Key-File-" + junk)},
        {"ppk encryption", replaced(ppk, "Encryption: aes256-cbc", "Encryption: " + junk)},
        {"ppk derivation", replaced(ppk, "Key-Derivation: Argon2id", "Key-Derivation: " + junk)},
        {"openssh cipher", openssh_with_header(read_file(files.dir() / "ed25519"), junk, "bcrypt", "")},
    };
    for (const auto& [name, text] : cases) {
        auto key = load_private_key_text(text, kPassphrase);
        ASSERT_FALSE(key) << name;
        EXPECT_LT(key.error().text.size(), 120u) << name;
        for (unsigned char c : key.error().text) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << name << ": " << int(c);
    }
}

TEST(KeyFile, DamagedCopiesOfRealKeysNeverCrash) {
    const auto& files = key_files();
    for (std::string name : {"ed25519", "rsa.pem", "ecdsa256.p8", "ed25519.p8", "rsa.v2.ppk", "ecdsa384.v3.ppk"}) {
        auto text = read_file(files.dir() / name);
        for (std::size_t cut = 0; cut < text.size(); cut += 7) {
            auto key = load_private_key_text(text.substr(0, cut), std::nullopt);
            EXPECT_FALSE(key && cut + 40 < text.size()) << name << " cut at " << cut;
        }
        for (std::size_t at = 0; at < text.size(); at += 5) {
            auto flipped = text;
            flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
            (void)load_private_key_text(flipped, std::nullopt);
        }
    }
}

}  // namespace
}  // namespace skelvane::ssh
