/*
 * Carries a card's request or an editor's Save through to the saved hosts. Hosts are looked up by
 * id at each step, so a request for a host that has since gone comes to nothing. Deleting takes
 * two steps: plan_card_action only names the host, show_delete_host_confirm is drawn until it
 * returns a decision, and delete_saved_host then does the removal. On a Save, the secrets are
 * handled before the profile is moved into the list.
 */
#include "ui/home/host_actions.hpp"

#include <algorithm>

#include "config/labels.hpp"
#include "i18n/i18n.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::home {
namespace {

using i18n::tr;

// Content width of the dialog in points; delete_host_body lets the name take 0.75 of it, 315.
constexpr float CONFIRM_WIDTH = 420.0f;

const config::HostProfile* find_host(std::span<const config::HostProfile> hosts, const Uuid& id) {
    auto found = std::ranges::find(hosts, id, &config::HostProfile::id);
    return found == hosts.end() ? nullptr : &*found;
}

// Both keys are tried whatever the host's sign-in method, because apply_host_save can act on just
// the current method's key and leave a secret under the other.
void remove_both_secrets(secrets::SecretStore& store, const Uuid& id) {
    (void)store.remove(secrets::password_key(id));
    (void)store.remove(secrets::passphrase_key(id));
}

}  // namespace

CardOutcome plan_card_action(std::span<const config::HostProfile> hosts, const CardRequest& request) {
    const config::HostProfile* host = find_host(hosts, request.host);
    if (!host) return std::monostate{};
    switch (request.action) {
        // The outcome holds a copy of the profile, so later changes to the list do not reach it.
        case HostCardAction::Connect: return StartSession{*host, StartSession::View::Terminal};
        case HostCardAction::OpenFiles: return StartSession{*host, StartSession::View::Files};
        case HostCardAction::Edit: return OpenHostEditor{open_host_editor(*host, false)};
        // Nothing is added yet: the copy lives in the editor until a Save goes through
        // apply_host_save.
        case HostCardAction::Duplicate: return OpenHostEditor{open_host_editor(duplicate_host(*host), true)};
        case HostCardAction::Delete: return ConfirmDelete{host->id};
    }
    return std::monostate{};
}

std::optional<DeleteDecision> delete_host_body(std::string_view label) {
    std::optional<DeleteDecision> decision;
    dialog_title(tr("Удалить хост?"));
    // A name of any length takes at most one line of the message.
    const std::string name = elide(body_font(), one_line(label), CONFIRM_WIDTH * 0.75f);
    wrapped_label(tr("«{name}» и сохранённые для него пароли будут удалены.", {{"name", name}}), body_font(),
                  ui_palette().text);
    if (danger_button(tr("Удалить")).clicked) decision = DeleteDecision::Delete;
    ImGui::SameLine();
    if (secondary_button(tr("Отмена")).clicked) decision = DeleteDecision::Cancel;
    return decision;
}

std::optional<DeleteDecision> show_delete_host_confirm(ImGuiContext& ctx, std::uint64_t window_number,
                                                       std::string_view label) {
    const std::string id = "window-" + std::to_string(window_number) + "-delete-host";
    std::optional<DeleteDecision> decision;
    const ModalFrame modal = modal_backdrop(ctx, id);
    // The margins come on top of the content width: 16 on both sides would give 452 and leave 420
    // for the body.
    const float width = CONFIRM_WIDTH + modal.frame.inner_margin.left + modal.frame.inner_margin.right;
    const ModalResponse response = show_modal(
        modal, [&] { decision = delete_host_body(label); }, width);
    // A button clicked in the same frame wins over closing.
    if (!decision && response.should_close()) decision = DeleteDecision::Cancel;
    return decision;
}

std::string pending_delete_label(std::span<const config::HostProfile> hosts, const Uuid& id) {
    const config::HostProfile* host = find_host(hosts, id);
    return host ? config::host_label(*host) : std::string();
}

bool delete_saved_host(std::vector<config::HostProfile>& hosts, secrets::SecretStore& store, const Uuid& id) {
    auto found = std::ranges::find(hosts, id, &config::HostProfile::id);
    if (found == hosts.end()) return false;
    // id must not refer to a host inside this list: erasing moves the later ones down, and the
    // next line would then see another host's id.
    hosts.erase(found);
    remove_both_secrets(store, id);
    return true;
}

std::vector<std::string> apply_host_save(std::vector<config::HostProfile>& hosts, secrets::SecretStore& store,
                                         HostDialogSave save) {
    std::vector<std::string> notices;
    config::HostProfile& profile = save.profile;
    if (!profile.remember_secret) {
        remove_both_secrets(store, profile.id);
    } else {
        // Every method but PublicKey uses the password key.
        const std::string key = profile.auth == config::AuthMethod::PublicKey ? secrets::passphrase_key(profile.id)
                                                                              : secrets::password_key(profile.id);
        switch (save.secret.kind) {
            case SecretAction::Kind::Keep: break;
            case SecretAction::Kind::Set:
                // A failing store adds a notice, and the host is saved all the same.
                if (auto done = store.set(key, save.secret.text); !done)
                    notices.push_back(tr("Не удалось сохранить секрет: {e}", {{"e", done.error().render()}}));
                break;
            case SecretAction::Kind::Delete:
                if (auto done = store.remove(key); !done)
                    notices.push_back(tr("Не удалось удалить секрет: {e}", {{"e", done.error().render()}}));
                break;
        }
    }
    // The profile is moved last, as its id and method are needed above. A known id keeps its place
    // in the list.
    auto same = std::ranges::find(hosts, profile.id, &config::HostProfile::id);
    if (same != hosts.end())
        *same = std::move(profile);
    else
        hosts.push_back(std::move(profile));
    return notices;
}

}  // namespace skelvane::ui::home
