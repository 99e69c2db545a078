#include "secrets/keyring_store.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "fixtures/secret_service.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::secrets {
namespace {

// How many items the Secret Service holds with exactly these attributes,
// asked over a connection of our own, whatever schema stored them.
std::size_t items_with(const std::string& bus_address, const char* service, const char* account) {
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!bus) return 0;
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", service);
    g_variant_builder_add(&attributes, "{ss}", "account", account);
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                  "org.freedesktop.Secret.Service", "SearchItems",
                                                  g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(aoao)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    std::size_t count = 0;
    if (reply) {
        GVariant* unlocked = g_variant_get_child_value(reply, 0);
        GVariant* locked = g_variant_get_child_value(reply, 1);
        count = g_variant_n_children(unlocked) + g_variant_n_children(locked);
        g_variant_unref(unlocked);
        g_variant_unref(locked);
        g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return count;
}

TEST(KeyringStore, EntryIsFiledUnderServiceSkelvaneAndTheKeyAsAccount) {
    testing::SecretServiceFixture secret_service;
    KeyringStore store;
    ASSERT_TRUE(store.set("host-abc-password", "hunter2"));
    EXPECT_EQ(items_with(secret_service.bus_address(), "Skelvane", "host-abc-password"), 1u);
    EXPECT_EQ(items_with(secret_service.bus_address(), "Skelvane", "host-abc-passphrase"), 0u);
    ASSERT_TRUE(store.set("host-abc-password", "replaced"));
    EXPECT_EQ(items_with(secret_service.bus_address(), "Skelvane", "host-abc-password"), 1u);

    // A new store object finds what an earlier one saved: the entries live in
    // the credential store, not in the object.
    auto secret = KeyringStore().get("host-abc-password");
    ASSERT_TRUE(secret && *secret);
    EXPECT_EQ(**secret, "replaced");
}

TEST(KeyringStore, FailuresAreOneTranslatedMessageAndTheStoreKeepsReporting) {
    testing::SecretServiceFixture secret_service;
    KeyringStore store;
    ASSERT_TRUE(store.set("host-x-password", "pw"));
    secret_service.stop_keyring();

    auto secret = store.get("host-x-password");
    ASSERT_FALSE(secret);
    ASSERT_EQ(secret.error().chain().size(), 1u);
    EXPECT_TRUE(secret.error().render().starts_with("связка ключей: ")) << secret.error().render();
    EXPECT_GT(secret.error().render().size(), std::string_view("связка ключей: ").size());
    EXPECT_EQ(secret.error().render().find("pw"), std::string::npos);

    i18n::set_current_language(i18n::Language::English);
    auto written = store.set("host-x-password", "pw2");
    auto removed = store.remove("host-x-password");
    i18n::set_current_language(i18n::Language::Russian);
    ASSERT_FALSE(written);
    ASSERT_FALSE(removed);
    EXPECT_TRUE(written.error().render().starts_with("keychain: ")) << written.error().render();
    EXPECT_TRUE(removed.error().render().starts_with("keychain: ")) << removed.error().render();
}

TEST(KeyringStore, AStoreThatDoesNotAnswerFailsAtTheTimeLimitAndIsUsableAfterwards) {
    using namespace std::chrono_literals;
    testing::SecretServiceFixture secret_service;
    KeyringStore store(300ms);
    ASSERT_TRUE(store.set("host-x-password", "pw"));
    secret_service.pause_keyring();
    for (int call = 0; call < 2; ++call) {  // the second opens the service afresh, and waits as long
        auto secret = store.get("host-x-password");
        ASSERT_FALSE(secret);
        EXPECT_EQ(secret.error().render(), "связка ключей: the Secret Service did not answer within 300 ms");
    }
    EXPECT_FALSE(store.remove("host-x-password"));
    secret_service.resume_keyring();
    auto secret = store.get("host-x-password");
    ASSERT_TRUE(secret) << secret.error().render();
    EXPECT_EQ(*secret, "pw");
}

TEST(KeyringStore, FindsTheServiceAgainWhenItIsRestarted) {
    testing::SecretServiceFixture secret_service;
    KeyringStore store;
    ASSERT_TRUE(store.set("host-r-password", "kept"));
    secret_service.stop_keyring();
    ASSERT_FALSE(store.get("host-r-password"));
    secret_service.start_keyring();
    auto secret = store.get("host-r-password");
    ASSERT_TRUE(secret) << secret.error().render();
    ASSERT_TRUE(*secret);
    EXPECT_EQ(**secret, "kept");
}

TEST(KeyringStore, FindsTheServiceAgainOnANewSessionBus) {
    {
        testing::SecretServiceFixture first;
        ASSERT_TRUE(KeyringStore().set("host-y-password", "one"));
    }
    testing::SecretServiceFixture second;
    auto secret = KeyringStore().get("host-y-password");
    ASSERT_TRUE(secret) << secret.error().render();
    EXPECT_FALSE(*secret);
}

}  // namespace
}  // namespace skelvane::secrets
