#include <libssh/libssh.h>

#include "i18n/i18n.hpp"
#include "ssh/auth.hpp"
#include "ssh/connection.hpp"

namespace skelvane::ssh {
namespace {

constexpr int kMaxRequests = 10;

struct Request {
    std::string name;
    std::string instructions;
    std::vector<KeyboardInteractiveQuestion> questions;
};

Request read_request(ssh_session session) {
    Request request{ssh_userauth_kbdint_getname(session) ? ssh_userauth_kbdint_getname(session) : "",
                    ssh_userauth_kbdint_getinstruction(session) ? ssh_userauth_kbdint_getinstruction(session) : "",
                    {}};
    const int count = ssh_userauth_kbdint_getnprompts(session);
    for (int i = 0; i < count; ++i) {
        char echo = 0;
        const char* text = ssh_userauth_kbdint_getprompt(session, static_cast<unsigned>(i), &echo);
        request.questions.push_back({text ? text : "", echo != 0});
    }
    return request;
}

asio::awaitable<Result<std::vector<std::string>>> ask_user(const PromptSender& prompts, Request request) {
    auto [reply, answer] = runtime::make_oneshot<std::optional<std::vector<std::string>>>();
    KeyboardInteractivePrompt prompt{request.name.empty() ? i18n::tr("Вход на сервер") : std::move(request.name),
                                     std::move(request.instructions), std::move(request.questions), std::move(reply)};
    auto answers = co_await ask(prompts, std::move(prompt), std::move(answer));
    if (!answers) co_return std::unexpected(answers.error());
    if (!*answers || !**answers) co_return fail(i18n::tr("Аутентификация отменена"));
    co_return std::move(***answers);
}

}  // namespace

asio::awaitable<Result<AuthReply>> keyboard_interactive_exchange(Connection& connection, std::string_view login,
                                                                 std::optional<std::string_view> password,
                                                                 const PromptSender& prompts) {
    const std::string user(login);
    ssh_session session = connection.raw();
    bool password_used = false;
    int answered = 0;
    for (;;) {
        auto reply = co_await auth_request(connection, [&] { return ssh_userauth_kbdint(session, user.c_str(), ""); });
        if (!reply) co_return std::unexpected(reply.error());
        if (reply->outcome != AuthOutcome::Questions) co_return *reply;

        if (answered >= kMaxRequests)
            co_return fail(i18n::tr("Сервер прислал слишком много запросов keyboard-interactive"));
        Request request = read_request(session);
        std::vector<std::string> answers;
        if (request.questions.size() == 1 && !request.questions[0].echo && password && !password_used) {
            answers.emplace_back(*password);
            password_used = true;
        } else if (!request.questions.empty()) {
            auto typed = co_await ask_user(prompts, std::move(request));
            if (!typed) co_return std::unexpected(typed.error());
            answers = std::move(*typed);
        }
        // libssh sends one answer per question: extra answers are dropped and
        // missing ones go out empty.
        const int count = ssh_userauth_kbdint_getnprompts(session);
        for (int i = 0; i < count; ++i) {
            const std::string& text = static_cast<std::size_t>(i) < answers.size() ? answers[i] : std::string();
            if (ssh_userauth_kbdint_setanswer(session, static_cast<unsigned>(i), text.c_str()) < 0)
                co_return fail(connection.last_error());
        }
        ++answered;
    }
}

}  // namespace skelvane::ssh
