// The credential store on Linux: the Secret Service over the session bus,
// through libsecret. One item per entry, found by the attributes service and
// account of our own schema.
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/credential_store.hpp"

namespace skelvane::platform {
namespace {

const SecretSchema* entry_schema() {
    static const SecretSchema schema = [] {
        SecretSchema schema{};
        schema.name = "org.skelvane.Credential";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &schema;
}

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

class GlibError {
public:
    GlibError() = default;
    GlibError(const GlibError&) = delete;
    GlibError& operator=(const GlibError&) = delete;
    ~GlibError() { reset(); }

    GError** out() {
        reset();
        return &error_;
    }
    explicit operator bool() const { return error_ != nullptr; }
    bool cancelled() const { return error_ && g_error_matches(error_, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

    // The message without the D-Bus error name that GDBus puts in front.
    std::unexpected<std::string> failure() const {
        if (!error_) return std::unexpected(std::string("unknown error"));
        GError* copy = g_error_copy(error_);
        g_dbus_error_strip_remote_error(copy);
        std::string message = copy->message;
        g_error_free(copy);
        return std::unexpected(std::move(message));
    }

private:
    void reset() {
        if (error_) g_error_free(error_);
        error_ = nullptr;
    }
    GError* error_ = nullptr;
};

// The attribute table that names one entry; the strings live as long as it.
class EntryAttributes {
public:
    explicit EntryAttributes(CredentialEntry entry)
        : service_(entry.service), account_(entry.account), table_(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(table_, const_cast<char*>("service"), service_.data());
        g_hash_table_insert(table_, const_cast<char*>("account"), account_.data());
    }
    EntryAttributes(const EntryAttributes&) = delete;
    EntryAttributes& operator=(const EntryAttributes&) = delete;
    ~EntryAttributes() { g_hash_table_unref(table_); }

    GHashTable* table() const { return table_; }
    std::string label() const { return service_ + " " + account_; }

private:
    std::string service_;
    std::string account_;
    GHashTable* table_;
};

// Cancels a GLib operation once the deadline has passed.
class Deadline {
public:
    Deadline(GCancellable* cancellable, std::chrono::milliseconds limit)
        : thread_([this, cancellable, limit] {
              std::unique_lock lock(mutex_);
              if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable);
          }) {}
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

// The session bus the environment names, as GLib finds it, but never the
// bus GLib would otherwise start for us ("autolaunch": a dbus-launch process
// and a bus of our own, which no Secret Service is on, at the cost of a fork
// and a wait at every start without a session).
CredentialResult<std::string> session_bus_address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + socket;
    }
    return std::unexpected(std::string("no session bus: DBUS_SESSION_BUS_ADDRESS is not set and there is no "
                                       "$XDG_RUNTIME_DIR/bus"));
}

// Our own connection rather than GLib's shared session connection: that one
// would end the program when the bus goes away, and would never be made
// again on a new bus.
CredentialResult<ObjectPtr<SecretService>> open_service(GCancellable* cancellable) {
    auto address = session_bus_address();
    if (!address) return std::unexpected(std::move(address.error()));
    GlibError error;
    ObjectPtr<GDBusConnection> connection(g_dbus_connection_new_for_address_sync(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable, error.out()));
    if (!connection) return error.failure();
    // Made directly on that connection; its property cache is not loaded,
    // which the calls below do not need.
    ObjectPtr<SecretService> service(static_cast<SecretService*>(
        g_object_new(SECRET_TYPE_SERVICE, "g-flags", G_DBUS_PROXY_FLAGS_NONE, "g-name", "org.freedesktop.secrets",
                     "g-connection", connection.get(), "g-object-path", "/org/freedesktop/secrets", "g-interface-name",
                     "org.freedesktop.Secret.Service", nullptr)));
    if (!secret_service_ensure_session_sync(service.get(), cancellable, error.out())) {
        g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
        return error.failure();
    }
    return service;
}

bool connection_closed(SecretService* service) {
    return g_dbus_connection_is_closed(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)));
}

std::mutex service_mutex;
ObjectPtr<SecretService> cached_service;

// The service every operation uses, opened again when its bus went away or
// when `fresh` asks for a look at the bus the environment names now.
CredentialResult<ObjectPtr<SecretService>> shared_service(GCancellable* cancellable, bool fresh) {
    std::lock_guard lock(service_mutex);
    if (fresh || !cached_service || connection_closed(cached_service.get())) {
        auto opened = open_service(cancellable);
        if (!opened) return std::unexpected(std::move(opened.error()));
        cached_service = std::move(*opened);
    }
    return ObjectPtr<SecretService>(static_cast<SecretService*>(g_object_ref(cached_service.get())));
}

// After a failed call the next one opens the service afresh, so a Secret
// Service that was restarted on the same bus is found again.
std::unexpected<std::string> failed_call(SecretService* service, const GlibError& error) {
    {
        std::lock_guard lock(service_mutex);
        if (cached_service.get() == service) cached_service.reset();
    }
    return error.failure();
}

// A call of the Secret Service within a time limit: `call` gets the service
// and a cancellable that fires at the deadline.
template <class T, class Call>
CredentialResult<T> within(std::chrono::milliseconds limit, bool fresh, Call call) {
    ObjectPtr<GCancellable> cancellable(g_cancellable_new());
    CredentialResult<T> result;
    {
        Deadline deadline(cancellable.get(), limit);
        auto service = shared_service(cancellable.get(), fresh);
        if (service)
            result = call(service->get(), cancellable.get());
        else
            result = std::unexpected(std::move(service.error()));
    }
    if (!result && g_cancellable_is_cancelled(cancellable.get()))
        return std::unexpected("the Secret Service did not answer within " + std::to_string(limit.count()) + " ms");
    return result;
}

}  // namespace

CredentialResult<void> open_credential_store(CredentialEntry, std::chrono::milliseconds deadline) {
    return within<void>(deadline, true, [](SecretService*, GCancellable*) -> CredentialResult<void> { return {}; });
}

CredentialResult<std::optional<std::string>> read_credential(CredentialEntry entry, std::chrono::milliseconds limit) {
    return within<std::optional<std::string>>(
        limit, false,
        [&](SecretService* service, GCancellable* cancellable) -> CredentialResult<std::optional<std::string>> {
            EntryAttributes attributes(entry);
            GlibError error;
            SecretValue* value =
                secret_service_lookup_sync(service, entry_schema(), attributes.table(), cancellable, error.out());
            if (error) return failed_call(service, error);
            if (!value) return std::nullopt;
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            std::string secret(bytes, length);
            secret_value_unref(value);
            return secret;
        });
}

CredentialResult<void> write_credential(CredentialEntry entry, std::string_view secret,
                                        std::chrono::milliseconds limit) {
    return within<void>(limit, false, [&](SecretService* service, GCancellable* cancellable) -> CredentialResult<void> {
        EntryAttributes attributes(entry);
        SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
        GlibError error;
        gboolean stored =
            secret_service_store_sync(service, entry_schema(), attributes.table(), SECRET_COLLECTION_DEFAULT,
                                      attributes.label().c_str(), value, cancellable, error.out());
        secret_value_unref(value);
        if (!stored) return failed_call(service, error);
        return {};
    });
}

CredentialResult<void> delete_credential(CredentialEntry entry, std::chrono::milliseconds limit) {
    return within<void>(limit, false, [&](SecretService* service, GCancellable* cancellable) -> CredentialResult<void> {
        EntryAttributes attributes(entry);
        GlibError error;
        // FALSE without an error means there was nothing to delete.
        secret_service_clear_sync(service, entry_schema(), attributes.table(), cancellable, error.out());
        if (error) return failed_call(service, error);
        return {};
    });
}

}  // namespace skelvane::platform
