#pragma once
// What every session tab needs to start its work and to report back: the
// runtime its tasks run on, the three shared parts of every event sink, the
// connection settings and the secret store. The application builds one and
// refreshes its copy of the settings whenever they change.
#include <asio/any_io_executor.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "config/settings.hpp"
#include "secrets/secret_store.hpp"
#include "session/event_sink.hpp"

namespace skelvane::session {

struct SessionContext {
    asio::any_io_executor executor;  // the I/O runtime's
    AppSender events_tx;
    std::shared_ptr<const RepaintFn> repaint;  // null: nobody to wake
    std::shared_ptr<RepaintRoutes> routes = std::make_shared<RepaintRoutes>();
    std::filesystem::path known_hosts;
    config::Settings settings;
    std::shared_ptr<secrets::SecretStore> secrets;
    // Puts text on the system clipboard; on the UI thread. Unset: dropped.
    std::function<void(std::string_view)> set_clipboard;

    EventSink sink(std::uint64_t session_id, std::uint64_t generation) const {
        return EventSink(events_tx, repaint, routes, session_id, generation);
    }
};

}  // namespace skelvane::session
