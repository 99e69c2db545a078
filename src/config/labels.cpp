#include "config/labels.hpp"

#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "platform/user_folders.hpp"

namespace skelvane::config {
namespace {

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::string endpoint(std::string_view host, std::uint16_t port) {
    return std::string(host) + ":" + std::to_string(port);
}

}  // namespace

std::string address_label(const HostProfile& host) {
    std::string label = host.username + "@" + host.host;
    if (host.port != 22) label += ":" + std::to_string(host.port);
    return label;
}

std::string host_label(const HostProfile& host) {
    std::string_view name = trim_white_space(host.name);
    if (!name.empty()) return std::string(name);
    return address_label(host);
}

std::string auth_method_label(AuthMethod method) {
    switch (method) {
        case AuthMethod::Password: return i18n::tr("Пароль");
        case AuthMethod::PublicKey: return i18n::tr("Приватный ключ");
        case AuthMethod::Agent: return i18n::tr("SSH-агент");
    }
    return {};
}

std::string forward_kind_label(ForwardKind kind) {
    switch (kind) {
        case ForwardKind::Local: return i18n::tr("Локальный (-L)");
        case ForwardKind::Remote: return i18n::tr("Удалённый (-R)");
        case ForwardKind::Dynamic: return i18n::tr("SOCKS5 (-D)");
    }
    return {};
}

std::string describe_forward(const PortForward& forward) {
    std::string bind = endpoint(forward.bind_host, forward.bind_port);
    std::string dest = endpoint(forward.dest_host, forward.dest_port);
    switch (forward.kind) {
        case ForwardKind::Local: return "L " + bind + " \u2192 " + dest;
        case ForwardKind::Remote: return i18n::tr("R сервер {bind} → {dest}", {{"bind", bind}, {"dest", dest}});
        case ForwardKind::Dynamic: return "D SOCKS5 " + bind;
    }
    return {};
}

std::optional<std::string> validate_forward(const PortForward& forward) {
    if (is_blank(forward.bind_host)) return i18n::tr("Не указан адрес прослушивания");
    if (forward.bind_port == 0) return i18n::tr("Не указан порт прослушивания");
    if (forward.kind == ForwardKind::Dynamic) return std::nullopt;
    if (is_blank(forward.dest_host)) return i18n::tr("Не указан адрес назначения");
    if (forward.dest_port == 0) return i18n::tr("Не указан порт назначения");
    return std::nullopt;
}

std::vector<std::string> validate_host(const HostProfile& host) {
    std::vector<std::string> problems;
    std::string_view address = trim_white_space(host.host);
    if (address.empty()) {
        problems.push_back(i18n::tr("Не указан адрес сервера"));
    } else if (contains_white_space(address)) {
        problems.push_back(i18n::tr("Адрес сервера не должен содержать пробелов"));
    }
    if (host.port == 0) problems.push_back(i18n::tr("Порт должен быть от 1 до 65535"));
    if (is_blank(host.username)) problems.push_back(i18n::tr("Не указано имя пользователя"));
    if (host.auth == AuthMethod::PublicKey && is_blank(host.key_path)) {
        problems.push_back(i18n::tr("Не выбран файл приватного ключа"));
    }
    for (std::size_t i = 0; i < host.forwards.size(); ++i) {
        if (auto problem = validate_forward(host.forwards[i])) {
            problems.push_back(i18n::tr("Проброс №{n}: {e}", {{"n", std::to_string(i + 1)}, {"e", *problem}}));
        }
    }
    return problems;
}

std::filesystem::path expand_tilde(std::string_view path) {
    std::string_view trimmed = trim_white_space(path);
    bool bare = trimmed == "~";
    if (!bare && !trimmed.starts_with("~/") && !trimmed.starts_with("~\\")) return std::filesystem::path(trimmed);
    auto home = platform::home_folder();
    if (!home) return std::filesystem::path(trimmed);
    if (bare) return *home;
    return *home / trimmed.substr(2);
}

}  // namespace skelvane::config
