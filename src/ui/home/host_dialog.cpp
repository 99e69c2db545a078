/*
 * Draws the host editor afresh each frame and turns its buttons into a HostDialogFrame.
 * show_host_dialog opens the modal and runs host_dialog_body, which collects a finished file
 * choice, draws the form and the last errors, then handles the buttons. All edits go straight into
 * dialog.profile, so Save sees what was typed in the same frame. The two secret slots fill lazily:
 * drawing the secret row loads the current one, and secret_action later reads that same slot. Both
 * go through current_slot, which keeps the slot shown and the slot saved the same.
 */
#include "ui/home/host_dialog.hpp"

#include <algorithm>
#include <filesystem>
#include <variant>

#include "config/host_address.hpp"
#include "config/labels.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "platform/user_folders.hpp"
#include "ui/memory/temp_memory.hpp"
#include "ui/home/host_forwards.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/fields.hpp"
#include "ui/widgets/form_grid.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui::home {
namespace {

using config::AuthMethod;
using i18n::tr;

constexpr float CONTENT_WIDTH = 480.0f;
constexpr float WIDE_FIELD = 300.0f;
// For fields that share their row with something else: the group picker, the port or the file
// button.
constexpr float NARROW_FIELD = 220.0f;
constexpr Rgba ERROR_COLOUR = rgb(230, 90, 90);

bool uses_passphrase(const config::HostProfile& profile) { return profile.auth == AuthMethod::PublicKey; }

// Agent sign-in shares the password slot, since a password is its fallback when the agent's keys
// do not fit. Switching between Password and Agent therefore keeps the typed text, while switching
// to PublicKey moves to the other slot and leaves this one as it was.
std::optional<SecretField>& current_slot(HostDialog& dialog) {
    return uses_passphrase(dialog.profile) ? dialog.passphrase : dialog.password;
}
const std::optional<SecretField>& current_slot(const HostDialog& dialog) {
    return uses_passphrase(dialog.profile) ? dialog.passphrase : dialog.password;
}

std::string remember_label(AuthMethod method) {
    switch (method) {
        case AuthMethod::Password: return tr("Сохранить пароль в системной связке ключей");
        case AuthMethod::PublicKey: return tr("Сохранить парольную фразу ключа в системной связке ключей");
        case AuthMethod::Agent: return tr("Сохранить пароль (если ключи агента не подойдут) в системной связке ключей");
    }
    return {};
}

// A stored secret is tested first, then a failed read. In both cases the hint must say that an
// empty field changes nothing, because secret_action answers Keep for it.
std::string secret_hint(const SecretField& field) {
    if (field.stored) return tr("сохранён — оставьте пустым, чтобы не менять");
    if (field.read_failed) return tr("не удалось прочитать сохранённый — оставьте пустым, чтобы не менять");
    return tr("можно ввести при подключении");
}

void group_picker(std::string& group, std::span<const std::string> groups) {
    // With no saved groups there is nothing to pick, so the button is left out and the text field
    // stands alone.
    if (groups.empty()) return;
    ImGui::SameLine();
    const Response button = icon_button("☰", "");
    if (button.clicked) ImGui::OpenPopup("group-pick");
    // EndPopup may run only after a successful begin, hence the early return while the menu is
    // closed.
    if (!begin_dropdown_menu("group-pick", button.rect)) return;
    for (const std::string& name : groups)
        if (combo_entry(one_line(name), name == group) && name != group) {
            // The entry shows the name on one line, but the full saved name is assigned, so the
            // host joins exactly that group.
            group = name;
            ImGui::CloseCurrentPopup();
        }
    ImGui::EndPopup();
}

// The address field also accepts "host:port". The port typed there stays in the text until
// save_host_dialog splits it off; until then the port field shows its own value.
void address_row(config::HostProfile& profile) {
    text_input(
        {.id = "##host", .text = &profile.host, .hint = tr("host или host:port"), .desired_width = NARROW_FIELD});
    ImGui::SameLine();
    row_label(tr("порт"), body_font(), ui_palette().text, FIELD_MIN_HEIGHT);
    ImGui::SameLine();
    number_field({.id = "##port", .min = 1, .max = 65535, .speed = 1.0f}, profile.port);
}

void auth_combo(AuthMethod& auth) {
    if (!begin_field_combo("auth", config::auth_method_label(auth), WIDE_FIELD)) return;
    for (AuthMethod method : {AuthMethod::Password, AuthMethod::PublicKey, AuthMethod::Agent})
        if (combo_entry(config::auth_method_label(method), method == auth)) auth = method;
    end_field_combo();
}

// The chooser's start folder, or nothing when the home folder is unknown or has no .ssh directory.
// The error_code overload makes a failed check count as "no directory" instead of throwing in the
// middle of a frame.
std::optional<std::filesystem::path> key_folder() {
    auto home = platform::home_folder();
    if (!home) return std::nullopt;
    std::error_code error;
    std::filesystem::path folder = *home / ".ssh";
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder;
}

// "Обзор…" starts the desktop's chooser; its answer arrives in a later frame.
void key_file_row(HostDialog& dialog, HostDialogFrame& out) {
    text_input(
        {.id = "##key", .text = &dialog.profile.key_path, .hint = "~/.ssh/id_ed25519", .desired_width = NARROW_FIELD});
    ImGui::SameLine();
    // A press while a chooser is already open is ignored; replacing the pointer would drop the one
    // the user is still answering.
    if (secondary_button(tr("Обзор…")).clicked && !dialog.key_file_chooser) {
        auto chooser =
            platform::OpenFileDialog::open({.title = tr("Приватный ключ"), .start_folder = key_folder()}, waker());
        if (chooser)
            dialog.key_file_chooser = std::make_unique<platform::OpenFileDialog>(std::move(*chooser));
        else
            out.notice = chooser.error().render();
    }
}

void poll_key_file_chooser(HostDialog& dialog, HostDialogFrame& out) {
    if (!dialog.key_file_chooser) return;
    auto choice = dialog.key_file_chooser->poll();
    if (!choice) return;
    // Released as soon as there is an answer, whatever it is, so that the button works again. An
    // answer that is neither a picked file nor an error leaves the key path untouched.
    dialog.key_file_chooser.reset();
    if (auto* picked = std::get_if<platform::file_choice::Picked>(&*choice))
        dialog.profile.key_path = decode_utf8_lossy(picked->paths.front().string());
    else if (auto* error = std::get_if<Error>(&*choice))
        out.notice = error->render();
}

// Drawn only while the "remember" box is ticked, so a host that remembers nothing causes no read
// of the secret store.
void secret_row(FormGrid& grid, HostDialog& dialog, secrets::SecretStore& store) {
    const bool passphrase = uses_passphrase(dialog.profile);
    // Crossing between password and pass-phrase hides the text again: revealing one secret must
    // not reveal the other. Password to Agent stays in the same slot and keeps the choice.
    if (passphrase != dialog.secret_is_passphrase) {
        dialog.secret_is_passphrase = passphrase;
        dialog.show_secret = false;
    }
    grid.row(tr(passphrase ? "Фраза" : "Пароль"));
    // Taken after the sign-in combo has run, so the slot matches the method chosen in this very
    // frame.
    SecretField& field = load_dialog_secret(dialog, store);
    const char* tooltip = passphrase ? (dialog.show_secret ? "Скрыть фразу" : "Показать фразу")
                                     : (dialog.show_secret ? "Скрыть пароль" : "Показать пароль");
    secret_field("##secret", secret_hint(field), field.input, dialog.show_secret, tr(tooltip));
}

void host_form(HostDialog& dialog, std::span<const std::string> groups, secrets::SecretStore& store,
               HostDialogFrame& out) {
    config::HostProfile& profile = dialog.profile;
    {
        FormGrid grid(ImGui::GetID("host-form"), 12.0f, 8.0f);
        grid.row(tr("Название"));
        text_input(
            {.id = "##name", .text = &profile.name, .hint = tr("например, prod-web"), .desired_width = WIDE_FIELD});
        grid.row(tr("Группа"));
        text_input({.id = "##group", .text = &profile.group, .hint = tr("без группы"), .desired_width = NARROW_FIELD});
        group_picker(profile.group, groups);
        grid.row(tr("Адрес"));
        address_row(profile);
        grid.row(tr("Пользователь"));
        text_input({.id = "##user", .text = &profile.username, .hint = "root", .desired_width = WIDE_FIELD});
        grid.row(tr("Вход"));
        auth_combo(profile.auth);
        if (profile.auth == AuthMethod::PublicKey) {
            grid.row(tr("Ключ"));
            key_file_row(dialog, out);
        }
        grid.row("");
        checkbox(remember_label(profile.auth) + "##remember", profile.remember_secret);
        if (profile.remember_secret) secret_row(grid, dialog, store);
        grid.row(tr("Папка SFTP"));
        text_input(
            {.id = "##remote-dir", .text = &profile.remote_dir, .hint = tr("домашняя"), .desired_width = WIDE_FIELD});
    }
    if (profile.auth == AuthMethod::Agent)
        wrapped_label(tr("Ключи берутся из ssh-agent (SSH_AUTH_SOCK), на Windows — из OpenSSH Agent или Pageant. "
                         "Если ключи не подойдут, будет запрошен пароль."),
                      body_font(), ui_palette().text_muted);
    add_space(10.0f);
    show_host_forwards(profile);
}

void host_dialog_body(HostDialog& dialog, std::span<const std::string> groups, secrets::SecretStore& store,
                      HostDialogFrame& out) {
    // Polled before the form is drawn, so a picked path appears in the key field in the same
    // frame.
    poll_key_file_chooser(dialog, out);
    dialog_title(tr(dialog.is_new ? "Новый сервер" : "Редактирование сервера"));
    add_space(6.0f);
    {
        const float window_height = ImGui::GetMainViewport()->WorkSize.y;
        // The form takes the window height less 200 points, which stay for the title, errors and
        // buttons, but at least 240. A window 900 high gives 700; one 400 high gives 240 rather
        // than 200.
        ScrollArea form("host-form-scroll", std::max(240.0f, window_height - 200.0f));
        host_form(dialog, groups, store, out);
    }
    for (const std::string& error : dialog.errors) wrapped_label(error, body_font(), ERROR_COLOUR);
    add_space(8.0f);
    // The errors were drawn above, so those found by this press show from the next frame on.
    if (primary_button(tr("Сохранить")).clicked) out.save = save_host_dialog(dialog);
    ImGui::SameLine();
    if (secondary_button(tr("Отмена")).clicked) {
        // Keeps the two outcomes exclusive: a cancelled frame never carries a profile to save.
        out.save.reset();
        out.cancel = true;
    }
}

}  // namespace

HostDialog open_host_editor(config::HostProfile profile, bool is_new) {
    HostDialog dialog;
    dialog.profile = std::move(profile);
    dialog.is_new = is_new;
    return dialog;
}

// The id comes from a default-constructed profile. Secrets are keyed by id, so the copy has none
// stored, which is why remembering is switched off. A host labelled "prod-web" becomes "prod-web
// (копия)" in the untranslated text.
config::HostProfile duplicate_host(const config::HostProfile& host) {
    config::HostProfile copy = host;
    copy.id = config::HostProfile{}.id;
    copy.name = tr("{name} (копия)", {{"name", config::host_label(host)}});
    copy.remember_secret = false;
    return copy;
}

std::vector<std::string> existing_groups(std::span<const config::HostProfile> hosts) {
    std::vector<std::string> groups;
    for (const config::HostProfile& host : hosts) {
        std::string_view group = trim_white_space(host.group);
        if (!group.empty()) groups.emplace_back(group);
    }
    // unique drops only neighbouring duplicates, so the sort must come first. Groups " ops", "db"
    // and "ops" give "db", "ops"; "Web" and "web" stay two entries.
    std::ranges::sort(groups);
    groups.erase(std::ranges::unique(groups).begin(), groups.end());
    return groups;
}

SecretField& load_dialog_secret(HostDialog& dialog, secrets::SecretStore& store) {
    std::optional<SecretField>& slot = current_slot(dialog);
    // A filled slot is returned as it is. The row calls this every frame, and reading again would
    // overwrite the typed text.
    if (slot) return *slot;
    const std::string key = uses_passphrase(dialog.profile) ? secrets::passphrase_key(dialog.profile.id)
                                                            : secrets::password_key(dialog.profile.id);
    SecretField field;
    if (auto stored = store.get(key)) {
        // A successful read may still find nothing, so only the presence is noted; the value goes
        // out of scope here.
        field.stored = stored->has_value();
    } else {
        log::get("skelvane::ui::dialogs")->warn("{}", stored.error().render());
        // The slot is filled after a failure too, so the store is not asked, and the warning not
        // logged, on every frame.
        field.read_failed = true;
    }
    return slot.emplace(std::move(field));
}

// Only the current method's slot counts. A password typed before switching to PublicKey is not
// saved, because the pass-phrase slot is looked at instead.
SecretAction secret_action(const HostDialog& dialog) {
    const std::optional<SecretField>& slot = current_slot(dialog);
    if (!slot || !dialog.profile.remember_secret || slot->input.empty()) return SecretAction::keep();
    return SecretAction::set(slot->input);
}

std::optional<HostDialogSave> save_host_dialog(HostDialog& dialog) {
    // Must precede validation, so that the checks see the bare host and the final port. It works
    // on the dialog's own profile, so the split also shows in the fields if validation then fails.
    config::split_host_port(dialog.profile);
    // Assigning replaces the previous list, so problems already corrected disappear.
    dialog.errors = config::validate_host(dialog.profile);
    if (!dialog.errors.empty()) return std::nullopt;
    // Trimming is done on a copy; the fields of the dialog keep the text as typed.
    config::HostProfile finished = dialog.profile;
    finished.host = std::string(trim_white_space(finished.host));
    finished.username = std::string(trim_white_space(finished.username));
    return HostDialogSave{secret_action(dialog), std::move(finished)};
}

HostDialogFrame show_host_dialog(ImGuiContext& ctx, HostDialog& dialog, std::span<const std::string> groups,
                                 secrets::SecretStore& store) {
    HostDialogFrame out;
    const ModalFrame modal = modal_backdrop(ctx, "host-dialog");
    // CONTENT_WIDTH is the room inside the margins. With margins of 16 on each side the modal
    // would be 512 wide.
    const float width = CONTENT_WIDTH + modal.frame.inner_margin.left + modal.frame.inner_margin.right;
    const ModalResponse response = show_modal(
        modal, [&] { host_dialog_body(dialog, groups, store, out); }, width);
    // A button's answer wins over a close in the same frame, so a Save is not turned into a
    // Cancel.
    if (response.should_close() && !out.save && !out.cancel) out.cancel = true;
    return out;
}

}  // namespace skelvane::ui::home
