#include "ssh/connection_records.hpp"

#include "ssh/known_hosts.hpp"

namespace skelvane::ssh {

ConnectOptions ConnectOptions::defaults() {
    ConnectOptions options;
    options.known_hosts = known_hosts_path().value_or("known_hosts");
    return options;
}

void RemoteForwards::insert(std::uint32_t port, RemoteForwardFn callback) {
    RemoteForwardFn replaced;  // released after the lock
    std::lock_guard lock(mutex_);
    auto& slot = callbacks_[port];
    replaced = std::exchange(slot, std::move(callback));
}

void RemoteForwards::remove(std::uint32_t port, const RemoteForwardFn& callback) {
    RemoteForwardFn removed;
    std::lock_guard lock(mutex_);
    if (auto it = callbacks_.find(port); it != callbacks_.end() && it->second == callback) {
        removed = std::move(it->second);
        callbacks_.erase(it);
    }
}

RemoteForwardFn RemoteForwards::find(std::uint32_t port) const {
    std::lock_guard lock(mutex_);
    auto it = callbacks_.find(port);
    return it == callbacks_.end() ? nullptr : it->second;
}

void RejectionSlot::store(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
}

std::optional<std::string> RejectionSlot::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(text_, std::nullopt);
}

}  // namespace skelvane::ssh
