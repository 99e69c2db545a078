/*
 * Draws the content of one connection question and turns clicks and keys into a decision. The
 * modal wrapper passes the entry's prompt to a visitor, which picks the body for the question's
 * type: host key, single secret or list of questions. The bodies draw immediately and keep nothing
 * between frames; typed text and the remember flag live in the caller's entry. All of them write
 * to one shared decision, so the order of the checks matters: accepting is tested first, the
 * cancel button next and Escape last, and the last one written wins.
 */
#include "ui/prompts/connect_prompt.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "i18n/i18n.hpp"
#include "ui/style/im_color.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_grid.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui {
namespace {

using session::PromptDecision;

// Text that wraps at the dialog's edge, in `font`.
void wrapped(std::string_view text, FontSelection font, Rgba color) {
    ScopedFont scope(font);
    ImGui::PushStyleColor(ImGuiCol_Text, im_vec4(color));
    ImGui::PushTextWrapPos(0.0f);
    // Passing the end pointer is required, as a string_view need not be null-terminated.
    // Unformatted output also keeps percent signs in a server's text from being read as format
    // codes.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Shows what the user has to compare before trusting the key. Each row puts a translated label
// beside a value that may wrap, both in the monospace font so that fingerprints are easy to
// compare.
void host_key_grid(const ssh::HostKeyPrompt& prompt) {
    const UiPalette p = ui_palette();
    FormGrid grid(ImGui::GetID("hk"), 12.0f, 4.0f);
    const auto row = [&](const char* name, const std::string& value) {
        grid.text_row(i18n::tr(name), monospace_font());
        wrapped(one_line(value), monospace_font(), p.text);
    };
    row("Сервер", prompt.host + ":" + std::to_string(prompt.port));
    row("Тип ключа", prompt.key_type);
    row("Отпечаток", prompt.fingerprint);
}

// Any status other than Changed gets the unknown server wording. Both cases share the grid and the
// same two outcomes; only the title, the explanation and the accepting button differ.
void host_key_body(const ssh::HostKeyPrompt& prompt, PromptDecision& decision) {
    const UiPalette p = ui_palette();
    const bool changed = prompt.status == ssh::HostKeyStatus::Changed;
    if (changed) {
        dialog_title(i18n::tr("⚠ Ключ сервера изменился!"));
        wrapped(i18n::tr("Ключ, записанный в known_hosts, не совпадает с ключом сервера. Это может означать атаку "
                         "«человек посередине» или переустановку сервера."),
                body_font(), p.text);
    } else {
        dialog_title(i18n::tr("Неизвестный сервер"));
        wrapped(i18n::tr("Подлинность сервера не может быть установлена. Сверьте отпечаток ключа с администратором."),
                body_font(), p.text);
    }
    add_space(6.0f);
    host_key_grid(prompt);
    add_space(8.0f);
    // The conditional draws just one of the two buttons in a frame: the danger style for replacing
    // a recorded key, the primary style for a first contact.
    const bool trusted = changed ? danger_button(i18n::tr("Заменить ключ и подключиться")).clicked
                                 : primary_button(i18n::tr("Доверять и подключиться")).clicked;
    if (trusted) decision = PromptDecision::Accept;
    ImGui::SameLine();
    if (secondary_button(i18n::tr("Отмена")).clicked) decision = PromptDecision::Cancel;
}

// "OK" (never translated), then a submitted field, then "Отмена".
void answer_buttons(bool submitted, PromptDecision& decision) {
    if (primary_button("OK").clicked) decision = PromptDecision::Accept;
    // Enter in the field counts the same as a click on OK. The cancel button is tested after both,
    // so it would override them within one frame.
    if (submitted) decision = PromptDecision::Accept;
    ImGui::SameLine();
    if (secondary_button(i18n::tr("Отмена")).clicked) decision = PromptDecision::Cancel;
}

// A hidden or shown answer field as wide as the dialog.
TextEditOutput answer_field(const char* id, std::string& answer, bool hidden, bool take_focus) {
    // The toolkit moves the focus a frame later: never while a press may be
    // choosing another widget.
    if (take_focus && ImGui::GetActiveID() == 0 && !ImGui::IsAnyMouseDown()) ImGui::SetKeyboardFocusHere();
    return text_input(TextEdit{.id = id, .text = &answer, .password = hidden, .desired_width = -1.0f});
}

// Asks for a single hidden value, kept in the first element of the answers.
void secret_body(const ssh::SecretPrompt& prompt, std::string_view host_label, std::vector<std::string>& answers,
                 bool& remember, PromptDecision& decision) {
    // Makes the slot that front() needs below, since front() on an empty vector is undefined.
    // Later frames find it there and keep the typed text.
    if (answers.empty()) answers.emplace_back();
    dialog_title(prompt.title + " · " + std::string(host_label));
    wrapped(prompt.message, body_font(), ui_palette().text);
    // The field keeps the focus: whenever nothing else is held, it takes it back.
    const bool submitted = answer_field("##secret", answers.front(), true, true).submitted;
    // When the prompt does not offer to remember, the checkbox is not drawn and the flag keeps the
    // value it came with.
    if (prompt.offer_remember) checkbox(i18n::tr("Сохранить в системной связке ключей"), remember);
    answer_buttons(submitted, decision);
}

// Draws one field per question, with answer i belonging to question i. With no questions the loop
// is skipped and submitted stays false, so only the OK button can accept.
void keyboard_interactive_body(const ssh::KeyboardInteractivePrompt& prompt, std::string_view host_label,
                               std::vector<std::string>& answers, PromptDecision& decision) {
    // Resizing to the same count in later frames changes nothing, so typed text survives; on the
    // first frame it adds empty answers.
    answers.resize(prompt.questions.size());
    const UiPalette p = ui_palette();
    dialog_title(one_line(prompt.title) + " · " + std::string(host_label));
    if (!prompt.instructions.empty()) wrapped(prompt.instructions, body_font(), p.text);
    bool submitted = false;
    for (std::size_t i = 0; i < prompt.questions.size(); ++i) {
        const auto& question = prompt.questions[i];
        wrapped(one_line(question.text), body_font(), p.text);
        // All fields use the same label, so the index on the ID stack is what gives each its own
        // identity. Without it they would share focus and editing state.
        ImGui::PushID(static_cast<int>(i));
        // A question without echo is drawn as a password field. Only the first field asks for the
        // focus.
        const TextEditOutput field = answer_field("##answer", answers[i], !question.echo, i == 0);
        ImGui::PopID();
        // Enter in an earlier field only leaves it.
        if (i + 1 == prompt.questions.size()) submitted = field.submitted;
    }
    answer_buttons(submitted, decision);
}

}  // namespace

void show_connect_prompt(const ssh::ConnectPrompt& prompt, PromptDecision& decision, std::string_view host_label,
                         std::vector<std::string>& answers, bool& remember) {
    std::visit(
        [&](const auto& question) {
            using Question = std::decay_t<decltype(question)>;
            // The choice is made at compile time. The last branch takes whatever type remains, so
            // an alternative added to the variant must get its own branch unless it converts to a
            // keyboard-interactive prompt.
            if constexpr (std::is_same_v<Question, ssh::HostKeyPrompt>) {
                host_key_body(question, decision);
            } else if constexpr (std::is_same_v<Question, ssh::SecretPrompt>) {
                secret_body(question, host_label, answers, remember, decision);
            } else {
                keyboard_interactive_body(question, host_label, answers, decision);
            }
        },
        prompt.question);
    // Tested after the body so that it overrides an accept from the same frame. The false argument
    // ignores key repeat, so a held Escape counts once.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) decision = PromptDecision::Cancel;
}

PromptDecision connect_prompt_window(session::PendingPrompt& entry, std::string_view host_label) {
    PromptDecision decision = PromptDecision::Undecided;
    // An entry whose prompt has been taken draws no dialog and stays undecided.
    if (!entry.prompt) return decision;
    const ModalFrame modal = modal_backdrop(*ImGui::GetCurrentContext(), "connect-prompt");
    // The lambda edits the entry's answers and flag by reference, which carries them over to the
    // next frame.
    show_modal(
        modal, [&] { show_connect_prompt(*entry.prompt, decision, host_label, entry.answers, entry.remember); },
        CONNECT_PROMPT_WIDTH);
    return decision;
}

}  // namespace skelvane::ui
