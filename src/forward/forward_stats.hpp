#pragma once
// The live state of one started forward, shared by its handle, its listener
// or server binding and every connection it carries. The view reads the
// counters on the UI thread without a lock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace skelvane::forward {

struct ForwardStats {
    // Connections open now; back to 0 once every connection has ended.
    std::atomic<std::uint64_t> active{0};
    // Bytes moved both ways by the connections that ended cleanly.
    std::atomic<std::uint64_t> bytes{0};
    // Every connection started so far.
    std::atomic<std::uint64_t> connections{0};

    // Why the latest connection (or accept) failed; nothing shows it yet.
    void record_error(std::string text);
    std::string last_error() const;

private:
    mutable std::mutex mutex_;
    std::string last_error_;
};

// Counts one connection in `active` (and `connections`) for as long as it lives.
class OpenConnection {
public:
    explicit OpenConnection(ForwardStats& stats);
    ~OpenConnection();
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;

private:
    ForwardStats& stats_;
};

}  // namespace skelvane::forward
