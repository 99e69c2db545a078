#include "core/text.hpp"
#include "i18n/i18n.hpp"
#include "session/sftp_tasks.hpp"
#include "sftp/client.hpp"
#include "sftp/props.hpp"

namespace skelvane::session {
namespace {

asio::awaitable<Result<files::PropsInfo>> sftp_part(sftp::SftpClient& client, std::string path) {
    auto attrs = co_await client.lstat(path);
    if (!attrs) co_return std::unexpected(std::move(attrs.error()).context(quoted_name(path)));
    files::PropsInfo info;
    info.size = attrs->size;
    info.permissions = attrs->permissions;
    info.uid = attrs->uid;
    info.gid = attrs->gid;
    info.atime = attrs->atime;
    info.mtime = attrs->mtime;
    if (sftp::mode_is_symlink(attrs->permissions)) {
        files::PropsLink link;
        if (auto target = co_await client.readlink(path)) link.target = std::move(*target);
        auto followed = co_await client.stat(path);
        if (!followed)
            link.target_kind = files::LinkTarget::Broken;
        else
            link.target_kind = sftp::mode_is_dir(followed->permissions) ? files::LinkTarget::Dir : files::LinkTarget::File;
        info.kind = std::move(link);
    } else if (sftp::mode_is_dir(attrs->permissions)) {
        info.kind = files::PropsDir{};
    }
    info.path = std::move(path);
    co_return info;
}

}  // namespace

asio::awaitable<void> probe_properties(EventSink sink, std::string path, std::shared_ptr<sftp::SftpClient> client,
                                       std::uint64_t probe_id, std::shared_ptr<ssh::SshSession> ssh,
                                       std::optional<sftp::CancelSignal> cancel, std::chrono::milliseconds time_limit) {
    auto info = co_await sftp_part(*client, path);
    if (!info) {
        sink.send(events::SftpProps{std::unexpected(info.error().render()), probe_id});
        co_return;
    }
    const bool folder = std::holds_alternative<files::PropsDir>(info->kind);
    sink.send(events::SftpProps{std::make_shared<files::PropsInfo>(std::move(*info)), probe_id});
    if (!ssh) {
        sink.send(events::PropsDetails{std::unexpected(i18n::tr("нет подключения")), probe_id});
        co_return;
    }
    sftp::CommandOptions options;
    options.time_limit = time_limit;
    auto ran = co_await sftp::run_command(*ssh, files::props_script(path, folder), options, std::move(cancel));
    events::PropsDetails details{std::unexpected(std::string()), probe_id};
    if (ran)
        details.result = std::make_shared<files::PropsDetails>(files::parse_props_output(decode_utf8_lossy(ran->output)));
    else
        details.result = std::unexpected(ran.error().render());
    sink.send(std::move(details));
}

}  // namespace skelvane::session
