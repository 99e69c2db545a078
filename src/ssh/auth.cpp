#include "ssh/auth.hpp"

#include <libssh/libssh.h>

#include "config/labels.hpp"
#include "core/log.hpp"
#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "runtime/blocking.hpp"
#include "ssh/agent_auth.hpp"
#include "ssh/connection.hpp"
#include "ssh/key_file.hpp"

namespace skelvane::ssh {
namespace {

constexpr int kAttempts = 3;
constexpr int kPasswordLike = SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE;

// The secret one attempt tries.
struct Candidate {
    std::string secret;
    bool from_store = false;
    bool remember = false;
};

struct Context {
    Connection& connection;
    const config::HostProfile& profile;
    secrets::SecretStore& secrets;
    const PromptSender& prompts;
    std::string login;
};

// The secret store may block for long (the Secret Service over D-Bus), and
// so may key files (bcrypt and Argon2): their calls go to the blocking pool.

asio::awaitable<Result<std::optional<std::string>>> stored_secret(Context& ctx, const std::string& key) {
    co_return co_await runtime::run_blocking([&] { return ctx.secrets.get(key); });
}

asio::awaitable<void> forget_secret(Context& ctx, const std::string& key) {
    (void)co_await runtime::run_blocking([&] { return ctx.secrets.remove(key); });
}

asio::awaitable<void> store_secret(Context& ctx, const std::string& key, const Candidate& candidate,
                                   std::string_view what) {
    if (!candidate.remember) co_return;
    auto stored = co_await runtime::run_blocking([&] { return ctx.secrets.set(key, candidate.secret); });
    if (!stored) log::ssh()->warn("не удалось сохранить {}: {}", what, stored.error().render());
}

// A key derivation gives up once the connection is gone, as well as after
// its time.
asio::awaitable<std::expected<SshKey, KeyFileError>> load_key(Context& ctx, const std::filesystem::path& path,
                                                              std::optional<std::string_view> passphrase) {
    DerivationBudget budget;
    budget.cancelled = [connection = ctx.connection.shared_from_this()] { return connection->is_closed(); };
    co_return co_await runtime::run_blocking([&] { return load_private_key(path, passphrase, budget); });
}

// A prompt for the next attempt: its answer, or the error that ends the
// whole authentication (cancelled, or nobody to ask).
asio::awaitable<Result<Candidate>> ask_secret(Context& ctx, std::string_view title, std::string message) {
    auto answer = co_await prompt_secret(ctx.prompts, title, std::move(message));
    if (!answer) co_return std::unexpected(answer.error());
    if (!*answer) co_return fail(i18n::tr("Аутентификация отменена"));
    co_return Candidate{std::move((*answer)->secret), false, (*answer)->remember};
}

// ---- keyboard-interactive after partial success ----

asio::awaitable<Status> password_stage(Context& ctx);

// The server accepted a method and wants more. A keyboard-interactive
// request from here on is the user's to answer: the password already did its
// part and must not be sent as, say, a one-time code.
asio::awaitable<Status> continue_after_partial(Context& ctx, int methods) {
    if (methods & SSH_AUTH_METHOD_PASSWORD) co_return co_await password_stage(ctx);
    if (!(methods & SSH_AUTH_METHOD_INTERACTIVE))
        co_return fail(i18n::tr("Сервер не принимает пароль (доступно: {methods})",
                                {{"methods", describe_auth_methods(methods)}}));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        auto reply = co_await keyboard_interactive_exchange(ctx.connection, ctx.login, std::nullopt, ctx.prompts);
        if (!reply) co_return std::unexpected(reply.error());
        if (reply->outcome == AuthOutcome::Accepted) co_return Status{};
        if (reply->outcome == AuthOutcome::Partial) co_return co_await continue_after_partial(ctx, reply->methods);
        if (!(reply->methods & SSH_AUTH_METHOD_INTERACTIVE))
            co_return fail(i18n::tr("Сервер не принимает пароль (доступно: {methods})",
                                    {{"methods", describe_auth_methods(reply->methods)}}));
    }
    co_return fail(i18n::tr("Аутентификация не удалась: {last_error}", {{"last_error", i18n::tr("Неверный пароль")}}));
}

// ---- password ----

asio::awaitable<Status> password_stage(Context& ctx) {
    const auto key = secrets::password_key(ctx.profile.id);
    const auto address = config::address_label(ctx.profile);
    std::optional<Candidate> next;
    if (ctx.profile.remember_secret) {
        auto stored = co_await stored_secret(ctx, key);
        if (!stored)
            log::ssh()->warn("{}", stored.error().render());
        else if (*stored)
            next = Candidate{std::move(**stored), true, false};
    }
    const std::string last_error = i18n::tr("Неверный пароль");

    for (int attempt = 0;; ++attempt) {
        Candidate candidate;
        if (next) {
            candidate = std::move(*std::exchange(next, std::nullopt));
        } else {
            if (attempt >= kAttempts)
                co_return fail(i18n::tr("Аутентификация не удалась: {last_error}", {{"last_error", last_error}}));
            auto message = attempt == 0 ? i18n::tr("Пароль для {address}", {{"address", address}})
                                        : i18n::tr("{last_error}. Повторите ввод пароля для {address}",
                                                   {{"last_error", last_error}, {"address", address}});
            const auto title = i18n::tr("Пароль");
            auto typed = co_await ask_secret(ctx, title, std::move(message));
            if (!typed) co_return std::unexpected(typed.error());
            candidate = std::move(*typed);
        }

        auto sent = co_await auth_request(ctx.connection, [&] {
            return ssh_userauth_password(ctx.connection.raw(), ctx.login.c_str(), candidate.secret.c_str());
        });
        if (!sent) co_return std::unexpected(sent.error());
        AuthReply reply = *sent;
        if (reply.outcome == AuthOutcome::Refused && !(reply.methods & SSH_AUTH_METHOD_PASSWORD) &&
            (reply.methods & SSH_AUTH_METHOD_INTERACTIVE)) {
            auto exchanged = co_await keyboard_interactive_exchange(ctx.connection, ctx.login,
                                                                    std::string_view(candidate.secret), ctx.prompts);
            if (!exchanged) co_return std::unexpected(exchanged.error());
            reply = *exchanged;
        }

        if (reply.outcome == AuthOutcome::Accepted || reply.outcome == AuthOutcome::Partial) {
            co_await store_secret(ctx, key, candidate, "пароль");
            if (reply.outcome == AuthOutcome::Accepted) co_return Status{};
            co_return co_await continue_after_partial(ctx, reply.methods);
        }
        if (candidate.from_store) co_await forget_secret(ctx, key);
        if (!(reply.methods & kPasswordLike))
            co_return fail(i18n::tr("Сервер не принимает пароль (доступно: {methods})",
                                    {{"methods", describe_auth_methods(reply.methods)}}));
    }
}

// ---- key file ----

asio::awaitable<Result<AuthReply>> key_stage(Context& ctx) {
    const auto path = config::expand_tilde(ctx.profile.key_path);
    const auto shown = path.string();
    const auto key_name = secrets::passphrase_key(ctx.profile.id);

    auto key = co_await load_key(ctx, path, std::nullopt);
    if (!key && key.error().problem != KeyFileProblem::NeedsPassphrase)
        co_return fail(i18n::tr("Не удалось загрузить ключ {path}: {e}", {{"path", shown}, {"e", key.error().text}}));
    if (!key) {
        std::optional<Candidate> next;
        if (ctx.profile.remember_secret) {
            auto stored = co_await stored_secret(ctx, key_name);
            if (stored && *stored) next = Candidate{std::move(**stored), true, false};
        }
        for (int attempt = 0; !key; ++attempt) {
            Candidate candidate;
            if (next) {
                candidate = std::move(*std::exchange(next, std::nullopt));
            } else {
                if (attempt >= kAttempts) co_return fail(i18n::tr("Неверная парольная фраза ключа"));
                auto message = attempt == 0
                                   ? i18n::tr("Парольная фраза для ключа {path}", {{"path", shown}})
                                   : i18n::tr("Неверная парольная фраза. Повторите для {path}", {{"path", shown}});
                const auto title = i18n::tr("Парольная фраза ключа");
                auto typed = co_await ask_secret(ctx, title, std::move(message));
                if (!typed) co_return std::unexpected(typed.error());
                candidate = std::move(*typed);
            }
            key = co_await load_key(ctx, path, std::string_view(candidate.secret));
            if (!key) {
                if (candidate.from_store) co_await forget_secret(ctx, key_name);
                continue;
            }
            co_await store_secret(ctx, key_name, candidate, "парольную фразу");
        }
    }
    // libssh picks the RSA signature hash from the server's announcement.
    co_return co_await auth_request(
        ctx.connection, [&] { return ssh_userauth_publickey(ctx.connection.raw(), ctx.login.c_str(), key->get()); });
}

}  // namespace

std::string describe_auth_methods(int methods) {
    if (methods == 0) return i18n::tr("ничего");
    std::string text;
    auto add = [&](std::string_view name) {
        if (!text.empty()) text += ", ";
        text += name;
    };
    if (methods & SSH_AUTH_METHOD_NONE) add("none");
    if (methods & SSH_AUTH_METHOD_PASSWORD) add("password");
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) add("publickey");
    if (methods & SSH_AUTH_METHOD_HOSTBASED) add("hostbased");
    if (methods & SSH_AUTH_METHOD_INTERACTIVE) add("keyboard-interactive");
    if (methods & ~(SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY |
                    SSH_AUTH_METHOD_HOSTBASED | SSH_AUTH_METHOD_INTERACTIVE))
        add(i18n::tr("другое"));
    return text;
}

asio::awaitable<Result<AuthReply>> auth_request(Connection& connection, std::function<int()> call) {
    int rc = co_await connection.step(call, SSH_AUTH_AGAIN, SSH_AUTH_ERROR);
    switch (rc) {
        case SSH_AUTH_SUCCESS: co_return AuthReply{AuthOutcome::Accepted, 0};
        case SSH_AUTH_PARTIAL: co_return AuthReply{AuthOutcome::Partial, ssh_userauth_list(connection.raw(), nullptr)};
        case SSH_AUTH_DENIED: co_return AuthReply{AuthOutcome::Refused, ssh_userauth_list(connection.raw(), nullptr)};
        case SSH_AUTH_INFO: co_return AuthReply{AuthOutcome::Questions, 0};
        default: co_return fail(connection.last_error());
    }
}

asio::awaitable<Status> authenticate_user(Connection& connection, const config::HostProfile& profile,
                                          secrets::SecretStore& secrets, const PromptSender& prompts) {
    Context ctx{connection, profile, secrets, prompts, std::string(trim_white_space(profile.username))};
    if (profile.auth == config::AuthMethod::Password) co_return co_await password_stage(ctx);

    // No co_await inside ?: here: g++ 12 miscompiles that.
    Result<AuthReply> reply = AuthReply{};
    if (profile.auth == config::AuthMethod::PublicKey)
        reply = co_await key_stage(ctx);
    else
        reply = co_await agent_authenticate(connection, ctx.login);
    if (!reply) co_return std::unexpected(reply.error());
    if (reply->outcome == AuthOutcome::Accepted) co_return Status{};
    if (reply->outcome == AuthOutcome::Partial) co_return co_await continue_after_partial(ctx, reply->methods);
    if (reply->methods & kPasswordLike) co_return co_await password_stage(ctx);
    co_return fail(i18n::tr(profile.auth == config::AuthMethod::Agent
                                ? "Сервер отклонил ключи SSH-агента и не принимает пароль (доступно: {methods})"
                                : "Сервер отклонил ключ и не принимает пароль (доступно: {methods})",
                            {{"methods", describe_auth_methods(reply->methods)}}));
}

}  // namespace skelvane::ssh
