/*
 * Draws the dialog for one pending prompt without a display and checks its texts, the answers it
 * writes into the entry and the decision it returns. A builder makes the prompt, PromptRig wraps
 * it in a session entry, and all input runs through the rig's draw function. Texts are looked up
 * in what has been drawn, so a frame must come before each lookup or click; the rig's constructor
 * draws the first ones.
 */
#include "ui/prompts/connect_prompt.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/testing/headless_ui.hpp"

namespace skelvane::ui {
namespace {

using session::PromptDecision;

// Only one half of the oneshot is kept and the other is dropped, so nobody waits for the answer:
// the tests read the decision from the dialog instead.
ssh::ConnectPrompt host_key(ssh::HostKeyStatus status) {
    return ssh::ConnectPrompt{
        ssh::HostKeyPrompt{"db.example", "ssh-ed25519", "SHA256:abc", runtime::make_oneshot<bool>().first, 22, status}};
}
// The title is Russian although the rig sets English, which shows that the dialog uses the
// prompt's title as it is given.
ssh::ConnectPrompt secret(bool offer_remember) {
    return ssh::ConnectPrompt{ssh::SecretPrompt{"Пароль", "Password for root@db.example",
                                                runtime::make_oneshot<std::optional<ssh::SecretAnswer>>().first,
                                                offer_remember}};
}
// Each question is a label and an echo flag: {"User:", true} shows what is typed.
ssh::ConnectPrompt keyboard_interactive(std::vector<ssh::KeyboardInteractiveQuestion> questions,
                                        std::string instructions = "") {
    return ssh::ConnectPrompt{ssh::KeyboardInteractivePrompt{
        "Two-factor", std::move(instructions), std::move(questions),
        runtime::make_oneshot<std::optional<std::vector<std::string>>>().first}};
}

// The front entry of a session drawn in the prompt dialog, frame after
// frame; the first decision is kept.
struct PromptRig {
    testing::HeadlessUi ui;
    session::PendingPrompt entry;
    PromptDecision decision = PromptDecision::Undecided;

    explicit PromptRig(ssh::ConnectPrompt prompt, bool remember = false)
        : entry(session::pending_prompt(std::move(prompt), remember)) {
        // Set before the first frame because the tests look for the English texts.
        i18n::set_current_language(i18n::Language::English);
        // Lets the dialog settle and its first field take the focus, so a test can type straight
        // away.
        frames(3);
    }
    // The function holds a pointer to the rig, so it must not outlive the rig or be used after the
    // rig has moved.
    std::function<void()> draw() {
        return [this] {
            const PromptDecision now = connect_prompt_window(entry, "db");
            // The dialog goes on being drawn after it was answered, and later frames must not
            // overwrite the answer.
            if (decision == PromptDecision::Undecided) decision = now;
        };
    }
    void frames(int n = 1) { ui.frames(n, draw()); }
    bool shows(std::string_view text) const { return ui.find_text(text).has_value(); }
    // A text that is not found fails the test but still returns (0, 0): a fatal assertion cannot
    // be used in a function that returns a value.
    ImVec2 centre_of(std::string_view text) const {
        const auto found = ui.find_text(text);
        EXPECT_TRUE(found) << text;
        if (!found) return {};
        return ImVec2((found->min.x + found->max.x) / 2, (found->min.y + found->max.y) / 2);
    }
    void click(std::string_view text) { ui.click(centre_of(text), draw()); }
    void press(SDL_Scancode key) { ui.press(key, draw()); }
    // The text is only queued by the first call; the frames after it let the focused field take it
    // in.
    void type(std::string_view text) {
        ui.text(text);
        frames(2);
    }
};

TEST(ConnectPrompt, AChangedKeyWarnsAndAnUnknownOneAsksForTrust) {
    struct Case {
        ssh::HostKeyStatus status;
        const char* title;
        const char* body;
        const char* accept;
        // The button of the other case, which must not appear: a changed key may not be offered as
        // a plain first trust.
        const char* absent;
    };
    for (const Case& c : {Case{ssh::HostKeyStatus::Changed, "⚠ The server key has changed!", "man-in-the-middle",
                               "Replace key and connect", "Trust and connect"},
                          Case{ssh::HostKeyStatus::Unknown, "Unknown server", "authenticity of the server",
                               "Trust and connect", "Replace key and connect"}}) {
        PromptRig rig(host_key(c.status));
        EXPECT_TRUE(rig.shows(c.title));
        EXPECT_TRUE(rig.shows(c.body));
        EXPECT_FALSE(rig.shows(c.absent));
        EXPECT_TRUE(rig.shows("db.example:22")) << "the port is shown even when it is 22";
        EXPECT_TRUE(rig.shows("ssh-ed25519"));
        EXPECT_TRUE(rig.shows("SHA256:abc"));
        // The fingerprint and the key type are drawn in the same font.
        EXPECT_EQ(rig.ui.find_text("SHA256:abc")->font, rig.ui.find_text("ssh-ed25519")->font);
        rig.click(c.accept);
        EXPECT_EQ(rig.decision, PromptDecision::Accept) << c.title;
    }
    PromptRig refused(host_key(ssh::HostKeyStatus::Unknown));
    refused.click("Cancel");
    EXPECT_EQ(refused.decision, PromptDecision::Cancel);
}

TEST(ConnectPrompt, HostKeyLabelsStandOnTheBaselinesOfTheirValues) {
    PromptRig rig(host_key(ssh::HostKeyStatus::Unknown));
    // Starts at zero so that the first row passes the overlap check.
    float previous_baseline = 0.0f;
    for (const auto& [name, value] : {std::pair{"Server", "db.example:22"}, std::pair{"Key type", "ssh-ed25519"},
                                      std::pair{"Fingerprint", "SHA256:abc"}}) {
        const auto label = rig.ui.find_exact(name);
        const auto shown = rig.ui.find_exact(value);
        ASSERT_TRUE(label && shown) << name;
        // Compares baselines rather than top edges, which differ when a label and its value use
        // different fonts. One pixel is left for rounding.
        EXPECT_NEAR(label->baseline, shown->baseline, 1.0f) << name;
        EXPECT_GT(label->min.y, previous_baseline) << name << " overlaps the row above";
        previous_baseline = label->baseline;
    }
}

TEST(ConnectPrompt, EnterInThePasswordFieldAnswersWithTheTypedText) {
    PromptRig rig(secret(true));
    EXPECT_TRUE(rig.shows("Пароль · db")) << "the title comes translated";
    EXPECT_TRUE(rig.shows("Password for root@db.example"));
    EXPECT_FALSE(rig.shows("hunter2"));
    rig.type("hunter2");  // the field holds the focus from the start
    // The field writes into the entry as it is typed in, before Enter is pressed.
    EXPECT_EQ(rig.entry.answers[0], "hunter2");
    EXPECT_FALSE(rig.shows("hunter2")) << "the secret is hidden";
    EXPECT_EQ(rig.decision, PromptDecision::Undecided);
    rig.press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(rig.decision, PromptDecision::Accept);
}

TEST(ConnectPrompt, TheSaveBoxIsShownOnlyWhenOfferedAndBindsTheRememberFlag) {
    PromptRig offered(secret(true));
    ASSERT_TRUE(offered.shows("Save in the system keychain"));
    offered.click("Save in the system keychain");
    EXPECT_TRUE(offered.entry.remember);
    offered.frames(2);  // the toolkit moves the focus back a frame later
    offered.type("x");
    EXPECT_EQ(offered.entry.answers[0], "x") << "the field takes the focus back after the box";

    // Starts with the flag already set. Without the box the user cannot change it, so it must
    // still be set after OK.
    PromptRig hidden(secret(false), true);
    EXPECT_FALSE(hidden.shows("Save in the system keychain"));
    hidden.click("OK");
    EXPECT_EQ(hidden.decision, PromptDecision::Accept);
    EXPECT_TRUE(hidden.entry.remember);
}

TEST(ConnectPrompt, EscapeCancelsEvenWhenOkIsClickedInTheSameFrameAndTheBackdropDoesNothing) {
    PromptRig rig(secret(true));
    // A point on the backdrop, outside the dialog.
    rig.ui.click({10, 10}, rig.draw());
    rig.frames(2);
    EXPECT_EQ(rig.decision, PromptDecision::Undecided);

    // Done by hand instead of with click, which draws frames of its own. A button acts on release,
    // so with the press in one frame and the release and Escape both in the next, OK and Escape
    // compete in the same frame.
    rig.ui.mouse_move(rig.centre_of("OK"));
    rig.ui.mouse_button(ImGuiMouseButton_Left, true);
    rig.frames(1);
    rig.ui.mouse_button(ImGuiMouseButton_Left, false);
    rig.ui.key(SDL_SCANCODE_ESCAPE, true);
    rig.frames(1);
    EXPECT_EQ(rig.decision, PromptDecision::Cancel);
}

TEST(ConnectPrompt, KeyboardInteractiveWithoutQuestionsShowsItsTextsAndOkAnswers) {
    PromptRig rig(keyboard_interactive({}, "Touch your key"));
    EXPECT_TRUE(rig.shows("Two-factor · db"));
    EXPECT_TRUE(rig.shows("Touch your key"));
    rig.click("OK");
    EXPECT_EQ(rig.decision, PromptDecision::Accept);
    // No questions means no answers, so accepting passes on an empty list and not one empty
    // string.
    EXPECT_TRUE(rig.entry.answers.empty());
}

TEST(ConnectPrompt, EnterAnswersOnlyFromTheLastField) {
    // A single field is also the last one, so Enter in it accepts.
    PromptRig one(keyboard_interactive({{"Code:", false}}));
    one.type("123456");
    one.press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(one.decision, PromptDecision::Accept);
    EXPECT_EQ(one.entry.answers, std::vector<std::string>{"123456"});

    PromptRig three(keyboard_interactive({{"User:", true}, {"Code:", false}, {"PIN:", false}}));
    three.type("alice");
    ASSERT_EQ(three.entry.answers[0], "alice");
    EXPECT_TRUE(three.shows("alice")) << "an echoed answer is shown";
    three.press(SDL_SCANCODE_RETURN);
    three.frames(2);
    EXPECT_EQ(three.decision, PromptDecision::Undecided) << "Enter in the first field only leaves it";
    // The third field has no text of its own to search for, so it is found from its label: the
    // click lands 20 to the right of the label's left edge and 20 below its bottom.
    const auto pin = three.ui.find_text("PIN:");
    three.ui.click({pin->min.x + 20, pin->max.y + 20}, three.draw());
    three.type("42");
    EXPECT_EQ(three.entry.answers[2], "42");
    three.press(SDL_SCANCODE_RETURN);
    // Nothing was typed into the second field: Enter in the last one accepts even with an earlier
    // answer left empty.
    EXPECT_EQ(three.decision, PromptDecision::Accept);
}

}  // namespace
}  // namespace skelvane::ui
