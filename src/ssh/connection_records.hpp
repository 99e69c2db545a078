#pragma once
// What one connection run passes around: the options the application sets,
// the handler whose callbacks check the host key and route forwarded
// channels, and the shared map of remote forwards.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ssh/channel.hpp"
#include "ssh/prompts.hpp"

namespace skelvane::ssh {

struct ConnectOptions {
    std::filesystem::path known_hosts;
    // Name resolution plus TCP connect.
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(15)};
    // None: no keepalives. From the settings through config::keepalive_interval,
    // which bounds what the file may hold.
    std::optional<std::chrono::milliseconds> keepalive_interval{std::chrono::seconds(30)};

    // known_hosts_path() (the bare "known_hosts" without a home folder), 15 s, 30 s.
    static ConnectOptions defaults();
};

// Called with each channel the server opens for a remote forward: the
// channel, the originator's address and port. Runs on the connection's
// strand, so it only starts work and returns.
using RemoteForwardFn = std::shared_ptr<const std::function<void(Channel, std::string, std::uint32_t)>>;

// Server port -> callback. The lock is held for one lookup or change only.
class RemoteForwards {
public:
    // Replaces (and releases) an earlier entry for the port.
    void insert(std::uint32_t port, RemoteForwardFn callback);
    // Removes the port's entry only while it is `callback`: a forward that
    // took the port over later keeps it.
    void remove(std::uint32_t port, const RemoteForwardFn& callback);
    RemoteForwardFn find(std::uint32_t port) const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, RemoteForwardFn> callbacks_;
};

// Why the host-key check refused the server's key.
class RejectionSlot {
public:
    void store(std::string text);
    std::optional<std::string> take();

private:
    std::mutex mutex_;
    std::optional<std::string> text_;
};

struct ClientHandler {
    std::string host;  // trimmed
    std::filesystem::path known_hosts;
    PromptSender prompts;
    std::shared_ptr<RejectionSlot> rejection = std::make_shared<RejectionSlot>();
    std::shared_ptr<RemoteForwards> remote_forwards = std::make_shared<RemoteForwards>();
    std::uint16_t port = 22;
};

}  // namespace skelvane::ssh
