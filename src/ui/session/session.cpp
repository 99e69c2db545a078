/*
 * Starts and stops the work behind one session tab. Connecting first tears down the previous
 * connection, then raises the generation and spawns the tasks that report back through event
 * sinks. Shell, forwards and monitor then run on the shared connection, while input reaches the
 * shell through a channel whose sender the session holds. Tasks are spawned detached, so their
 * results arrive as events and not as return values.
 */
#include "ui/session/session.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <algorithm>

#include "config/labels.hpp"
#include "forward/running_forward.hpp"
#include "session/connect_task.hpp"
#include "session/forward_task.hpp"
#include "session/shell_task.hpp"
#include "ssh/ssh_session.hpp"

namespace skelvane::ui {

namespace {

// The new forward form's defaults: a local forward of port 8080 to port 80.
config::PortForward new_forward_form() {
    config::PortForward form;
    form.bind_port = 8080;
    form.dest_port = 80;
    return form;
}

constexpr std::size_t kInitialColumns = 80;
constexpr std::size_t kInitialRows = 24;
constexpr std::chrono::seconds kConnectDeadline{15};

}  // namespace

// The file state is built from the member profile, not the parameter, which has already been moved
// from. This relies on profile being declared before files in the class.
Session::Session(std::uint64_t id_, config::HostProfile profile_, ViewMode view_, const config::Settings& settings)
    : id(id_),
      profile(std::move(profile_)),
      view(view_),
      terminal(terminal::new_terminal(kInitialColumns, kInitialRows, settings.scrollback_lines)),
      files(profile),
      forward_form(new_forward_form()) {}

Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

// The sink is bound to the generation at the time of the call, so one taken before a reconnect
// keeps the old number.
session::EventSink Session::event_sink(const session::SessionContext& ctx) const { return ctx.sink(id, generation); }

void Session::connect(const session::SessionContext& ctx) {
    shutdown_connection(ctx);
    // Must come before the sinks below are made; otherwise the new tasks would report under the
    // old generation.
    ++generation;
    state = connection_state::Connecting{};
    // A prompt's reply closes with its entry: a task still waiting on it
    // sees the question cancelled.
    prompts.clear();
    files.reset();

    // The connecting task gets the sending end, and the relay task passes what arrives on the
    // other end to the session's event sink.
    auto [prompt_tx, prompt_rx] = runtime::make_channel<ssh::ConnectPrompt>();
    asio::co_spawn(ctx.executor, session::event_relay_task(std::move(prompt_rx), event_sink(ctx)), asio::detached);

    ssh::ConnectOptions options;
    options.known_hosts = ctx.known_hosts;
    options.connect_timeout = kConnectDeadline;
    // Clears any default first, so that settings without an interval leave keepalive off.
    options.keepalive_interval.reset();
    if (auto interval = config::keepalive_interval(ctx.settings)) options.keepalive_interval = *interval;
    asio::co_spawn(ctx.executor,
                   session::connect_session(event_sink(ctx), profile, std::move(options), ctx.secrets,
                                            std::move(prompt_tx)),
                   asio::detached);
}

// Does nothing without a connection. The shell starts with the terminal's current size, which may
// no longer be the initial 80 by 24.
void Session::open_shell(const session::SessionContext& ctx) {
    if (!ssh) return;
    auto [input_tx, input_rx] = runtime::make_channel<session::ShellInput>();
    shell_input = std::move(input_tx);  // an earlier shell sees its input end
    shell_open = true;
    asio::co_spawn(ctx.executor,
                   session::shell_channel_task(event_sink(ctx), ssh, std::move(input_rx),
                                               static_cast<std::uint32_t>(terminal.columns()),
                                               static_cast<std::uint32_t>(terminal.rows())),
                   asio::detached);
}

// Can be called with nothing running: each step accepts an empty state. The sender is taken out of
// the member before Close is sent, so later input finds no shell.
void Session::shutdown_connection(const session::SessionContext& ctx) {
    if (auto input = std::exchange(shell_input, std::nullopt); input && !input->is_closed())
        input->send(session::shell_input::Close{});
    shell_open = false;
    stop_external_edits(external_edits);
    // A transfer running on this connection ends as cancelled, not as failed
    // by the channel that closes under it. The file client goes with the
    // connection: what still asks for it (the listing after an upload) does
    // nothing rather than fail with a closed channel.
    cancel_running_transfers(files);
    files.sftp.reset();
    forwards.clear();
    monitor_running.stop();
    // The member becomes null at once, which makes open_shell and spawn_forward refuse new work,
    // while the task holds the connection until it has disconnected.
    if (auto connection = std::exchange(ssh, nullptr))
        asio::co_spawn(ctx.executor, ssh::disconnect_task(std::move(connection)), asio::detached);
}

// Unlike a reconnect, this also deletes the local copies made for external editors.
void Session::close(const session::SessionContext& ctx) {
    shutdown_connection(ctx);
    prompts.clear();
    delete_external_copies(external_edits);
}

// Sampling starts on entering the monitor and stops on switching to another view. The file client
// is started when the files view is chosen, and the terminal view asks for the keyboard focus.
void Session::set_view(ViewMode new_view, const session::SessionContext& ctx) {
    view = new_view;
    if (view == ViewMode::Monitor) {
        start_monitor(ctx);
        return;
    }
    monitor_running.stop();
    if (view == ViewMode::Files) start_sftp(files, ssh, files_tasks(ctx));
    if (view == ViewMode::Terminal) focus_terminal = true;
}

void Session::start_monitor(const session::SessionContext& ctx) {
    monitor_running.start(ctx.executor, event_sink(ctx), ssh);
}

// Input without an open shell is dropped, not kept for the next one.
void Session::send_input(std::string bytes) {
    if (bytes.empty() || !shell_input || shell_input->is_closed()) return;
    shell_input->send(session::shell_input::Data{std::move(bytes)});
}

// A size dropped here needs no resend, as open_shell passes the terminal's own size.
void Session::resize_pty(std::uint32_t columns, std::uint32_t rows) {
    if (!shell_input || shell_input->is_closed()) return;
    shell_input->send(session::shell_input::Resize{columns, rows});
}

void Session::spawn_forward(config::PortForward spec, const session::SessionContext& ctx) {
    if (!ssh) return;
    const std::uint64_t forward_id = ++next_local_id;
    // The entry is listed as starting before the task is spawned, under the id the task is given.
    // The spec is copied here because the next statement moves it away.
    forwards.push_back(ForwardEntry{spec, nullptr, std::nullopt, forward_id, true});
    asio::co_spawn(ctx.executor, session::start_forward_task(event_sink(ctx), ssh, forward_id, std::move(spec)),
                   asio::detached);
}

// Erasing the entry drops its hold on the running forward, which stops once no other holder is
// left. An unknown id changes nothing.
void Session::stop_forward(std::uint64_t forward_id) {
    std::erase_if(forwards, [&](const ForwardEntry& entry) { return entry.id == forward_id; });
}

// The title set by the remote program is added only in the terminal view; the other views show
// just the host label.
std::string Session::tab_title() const {
    std::string label = config::host_label(profile);
    const auto& title = terminal.title();
    if (view == ViewMode::Terminal && title && !title->empty()) label += " — " + *title;
    return label;
}

}  // namespace skelvane::ui
