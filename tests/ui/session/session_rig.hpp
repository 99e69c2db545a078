#pragma once
// A session tab against the private sshd: the application's event channel
// and context, a frame update that applies a session's current events the
// way the window does (stale generations dropped), and a user who answers
// the connection's prompts.
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/ssh_engine.hpp"
#include "fixtures/wait.hpp"
#include "terminal/screen_text.hpp"
#include "ui/session/session.hpp"

namespace skelvane::testing {

struct SessionRig {
    Sshd sshd;
    EngineHarness harness;
    session::AppReceiver events;
    session::SessionContext ctx;
    std::vector<ui::Notice> notices;
    std::vector<std::string> clipboard;
    int stale = 0;  // events of an older generation, dropped

    SessionRig() {
        harness.trust(sshd);
        auto [tx, rx] = runtime::make_channel<session::AppMessage>();
        events = std::move(rx);
        ctx.executor = harness.runtime().executor();
        ctx.events_tx = std::move(tx);
        ctx.known_hosts = harness.known_hosts();
        ctx.secrets = harness.secrets;
        ctx.settings.keepalive_secs = 0;
        ctx.set_clipboard = [this](std::string_view text) { clipboard.emplace_back(text); };
    }

    ui::Session make_session(ui::ViewMode view = ui::ViewMode::Terminal) {
        return ui::Session(1, EngineHarness::profile_for(sshd), view, ctx.settings);
    }

    // One frame's worth of events for `s`, then the user's answers.
    void apply(ui::Session& s) {
        while (auto message = events.try_receive()) {
            if (message->session_id != s.id || message->generation != s.generation) {
                ++stale;
                continue;
            }
            if (auto notice = s.handle_event(std::move(message->event), ctx)) notices.push_back(*notice);
        }
        answer_prompts(s);
        s.feed_output(ctx);
    }

    // The password for every question; host keys trusted.
    static void answer_prompts(ui::Session& s) {
        while (!s.prompts.empty()) {
            auto entry = std::move(s.prompts.front());
            s.prompts.pop_front();
            for (auto& answer : entry.answers) answer = kTestPassword;
            session::answer_prompt(entry, session::PromptDecision::Accept);
        }
    }

    template <class Condition>
    bool run_until(ui::Session& s, Condition done) {
        return wait_until([&] {
            apply(s);
            return done();
        });
    }

    bool connect(ui::Session& s) {
        s.connect(ctx);
        return run_until(s, [&] { return s.connected() && s.shell_open; });
    }

    // History and screen as one text.
    static std::string text(const ui::Session& s) {
        std::string out;
        for (auto& line : terminal::testing::all_lines(s.terminal)) out += line + "\n";
        return out;
    }
    bool wait_for_text(ui::Session& s, std::string_view needle) {
        return run_until(s, [&] { return text(s).find(needle) != std::string::npos; });
    }
};

}  // namespace skelvane::testing
