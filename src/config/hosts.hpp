#pragma once
// Saved hosts and their port forwards, and the TOML form of hosts.toml.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/spelling.hpp"
#include "core/error.hpp"
#include "core/uuid.hpp"
#include "platform/random.hpp"

namespace skelvane::config {

enum class AuthMethod : std::uint8_t { Password, PublicKey, Agent };
enum class ForwardKind : std::uint8_t { Local, Remote, Dynamic };

struct PortForward {
    ForwardKind kind = ForwardKind::Local;
    std::string bind_host = "127.0.0.1";
    std::uint16_t bind_port = 0;
    std::string dest_host = "127.0.0.1";
    std::uint16_t dest_port = 0;
    bool auto_start = true;

    bool operator==(const PortForward&) const = default;
};

struct HostProfile {
    Uuid id = platform::random_uuid();
    std::string name;
    std::string group;
    std::string host;
    std::uint16_t port = 22;
    std::string username;
    AuthMethod auth = AuthMethod::Password;
    std::string key_path;
    bool remember_secret = false;
    std::string remote_dir;
    std::vector<PortForward> forwards;

    bool operator==(const HostProfile&) const = default;
};

struct HostsFile {
    std::vector<HostProfile> hosts;
};

// The written forms: "password", "public_key", "agent" / "local", "remote", "dynamic".
std::span<const Spelling<AuthMethod>> spellings(AuthMethod);
std::span<const Spelling<ForwardKind>> spellings(ForwardKind);
std::string_view auth_method_name(AuthMethod method);
std::string_view forward_kind_name(ForwardKind kind);

// The whole file or the TOML reader's error; no host is skipped or repaired.
Result<HostsFile> parse_hosts(std::string_view toml_text);
Result<std::string> serialize_hosts(const HostsFile& file);

}  // namespace skelvane::config
