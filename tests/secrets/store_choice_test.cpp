#include "secrets/store_choice.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include "fixtures/scoped_env.hpp"
#include "fixtures/secret_service.hpp"
#include "secrets/keyring_store.hpp"
#include "secrets/memory_store.hpp"

namespace skelvane::secrets {
namespace {

using namespace std::chrono_literals;

void expect_memory_fallback(const ChosenStore& chosen) {
    EXPECT_NE(dynamic_cast<MemoryStore*>(chosen.store.get()), nullptr);
    ASSERT_TRUE(chosen.notice);
    const std::string_view head = "Системная связка ключей недоступна (";
    const std::string_view tail = "). Пароли не будут сохраняться между запусками.";
    EXPECT_TRUE(chosen.notice->starts_with(head)) << *chosen.notice;
    EXPECT_TRUE(chosen.notice->ends_with(tail)) << *chosen.notice;
    EXPECT_GT(chosen.notice->size(), head.size() + tail.size()) << "the failure is described";
}

TEST(ChooseSecretStore, UsesTheKeyringWhenTheSecretServiceAnswers) {
    testing::SecretServiceFixture secret_service;
    auto chosen = choose_secret_store();
    EXPECT_NE(dynamic_cast<KeyringStore*>(chosen.store.get()), nullptr);
    EXPECT_FALSE(chosen.notice);
    // The probe leaves nothing behind.
    auto probe = chosen.store->get("probe");
    ASSERT_TRUE(probe);
    EXPECT_FALSE(*probe);
}

TEST(ChooseSecretStore, FallsBackToMemoryWhenTheBusAddressLeadsNowhere) {
    testing::TempDir dir;
    testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
    auto chosen = choose_secret_store();
    expect_memory_fallback(chosen);

    // Secrets saved during the run are found again through the same store.
    ASSERT_TRUE(chosen.store->set("host-z-password", "pw"));
    auto secret = chosen.store->get("host-z-password");
    ASSERT_TRUE(secret && *secret);
    EXPECT_EQ(**secret, "pw");
}

// No session bus named: unavailable at once, without starting a bus of our
// own (GLib would run dbus-launch on an X display).
TEST(ChooseSecretStore, WithoutASessionBusIsUnavailableAtOnceAndStartsNoBus) {
    testing::TempDir runtime_dir;
    testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", runtime_dir.path().string());
    testing::ScopedEnv display("DISPLAY", ":0");
    auto chosen = choose_secret_store();
    expect_memory_fallback(chosen);
    EXPECT_NE(chosen.notice->find("no session bus"), std::string::npos) << *chosen.notice;
}

TEST(ChooseSecretStore, FallsBackToMemoryWhenNoSecretServiceIsOnTheBus) {
    testing::SecretServiceFixture bus_only(testing::SecretServiceFixture::Peers::BusOnly);
    expect_memory_fallback(choose_secret_store());
}

TEST(ChooseSecretStore, GivesUpOnABusThatDoesNotAnswer) {
    testing::SecretServiceFixture secret_service;
    ::kill(secret_service.bus_pid(), SIGSTOP);
    auto chosen = choose_secret_store(300ms);
    ::kill(secret_service.bus_pid(), SIGCONT);
    expect_memory_fallback(chosen);
}

}  // namespace
}  // namespace skelvane::secrets
