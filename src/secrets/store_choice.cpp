#include "secrets/store_choice.hpp"

#include "i18n/i18n.hpp"
#include "platform/credential_store.hpp"
#include "secrets/keyring_store.hpp"
#include "secrets/memory_store.hpp"

namespace skelvane::secrets {

ChosenStore choose_secret_store(std::chrono::milliseconds deadline) {
    auto opened = platform::open_credential_store({KEYRING_SERVICE, "probe"}, deadline);
    if (opened) return {std::make_shared<KeyringStore>(), std::nullopt};
    std::string notice =
        i18n::tr("Системная связка ключей недоступна ({e}). Пароли не будут сохраняться между запусками.",
                 {{"e", std::move(opened.error())}});
    return {std::make_shared<MemoryStore>(), std::move(notice)};
}

}  // namespace skelvane::secrets
