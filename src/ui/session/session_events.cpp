// How a session applies what its tasks report.
#include <algorithm>
#include <string>

#include "config/labels.hpp"
#include "core/remote_path.hpp"
#include "forward/running_forward.hpp"
#include "i18n/i18n.hpp"
#include "images/decode.hpp"
#include "monitor/metrics_sample.hpp"
#include "ssh/ssh_session.hpp"
#include "ui/session/session.hpp"
#include "ui/sftp_view/apply_sftp_event.hpp"

namespace skelvane::ui {

namespace {

// Joins several lambdas into one overload set for std::visit. A lambda naming the exact event type
// wins over the generic one, so adding such a lambda to handle_event takes that kind away from the
// file browser's catch-all.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

// The leading line break keeps the notice off a half-written line of shell output, and the final
// reset keeps the dim style from spreading to what follows.
std::string status_line_bytes(std::string_view text) {
    std::string bytes = "\r\n\x1b[2m[";
    bytes += text;
    bytes += "]\x1b[0m\r\n";
    return bytes;
}

// output_queued_ is a running total that serves as a position in the output stream. It grows
// before the hold is stored, so a hold is marked with the end of its own bytes and stays until the
// terminal has consumed all of them.
void Session::queue_output(std::string_view bytes, session::OutputHold hold) {
    terminal.queue_output(bytes);
    output_queued_ += bytes.size();
    // A hold may carry no pointer, only its release.
    if (hold.use_count() > 0) output_holds_.emplace_back(output_queued_, std::move(hold));
}

// Consumed is everything queued so far minus what still waits. After chunks of 100 and 50 bytes
// the marks are 100 and 150; with 30 bytes waiting, 120 are consumed and the first hold is
// released. Marks only grow, so checking the front is enough. Bytes put into the terminal without
// Session::queue_output would upset this count.
void Session::release_consumed_holds() {
    const std::uint64_t consumed = output_queued_ - terminal.queued_bytes();
    while (!output_holds_.empty() && output_holds_.front().first <= consumed) output_holds_.pop_front();
}

// Goes through the same queue as shell output, so the notice lands after bytes that are already
// waiting. It reaches the terminal's screen when feed_output runs, which is why the handlers below
// call that afterwards.
void Session::write_status_line(std::string_view text) { queue_output(status_line_bytes(text)); }

std::optional<Notice> Session::apply_editor_result(const session::SessionEvent& event,
                                                   const session::SessionContext& ctx) {
    EditEventResult result = apply_editor_event({editors, external_edits, next_local_id}, event);
    if (result.refresh_listing) refresh_current_dir(files, files_tasks(ctx));
    return result.notice;
}

// Takes the event by value so that handlers can move its contents out. Handlers that pass the
// whole event on must not have emptied it first. The returned notice is for the window to show.
std::optional<Notice> Session::handle_event(session::SessionEvent event, const session::SessionContext& ctx) {
    namespace ev = session::events;
    std::optional<Notice> notice;
    std::visit(Overloaded{
                   [&](ev::Prompt& e) {
                       prompts.push_back(session::pending_prompt(std::move(e.prompt), profile.remember_secret));
                   },
                   [&](ev::Connected& e) { on_connected(std::move(e.session), ctx); },
                   [&](ev::ConnectFailed& e) {
                       // Questions left from the failed attempt have nobody waiting for an answer.
                       prompts.clear();
                       write_status_line(i18n::tr("Ошибка подключения: {e}", {{"e", e.message}}));
                       notice = Notice{config::host_label(profile) + ": " + e.message, true};
                       // The message is moved here, after the terminal line and the notice have
                       // used it; an earlier move would leave those two without their text.
                       state = connection_state::Failed{std::move(e.message)};
                       feed_output(ctx);
                   },
                   [&](ev::ShellOutput& e) {
                       std::visit(Overloaded{
                                      [&](session::ShellData& data) { queue_output(data.bytes, std::move(data.hold)); },
                                      [&](session::ShellExited& exited) {
                                          // A zero status prints nothing. The exit report does not
                                          // end the shell on the session's side: shell_ended is
                                          // called when ShellClosed arrives.
                                          if (exited.status != 0)
                                              write_status_line(i18n::tr("код завершения {code}",
                                                                         {{"code", std::to_string(exited.status)}}));
                                      },
                                      [&](session::ShellClosed&) {
                                          write_status_line(i18n::tr("Сеанс shell завершён"));
                                          shell_ended(ctx);
                                      },
                                  },
                                  e.event);
                       // One call serves all three shell events, once their bytes or status lines
                       // are queued.
                       feed_output(ctx);
                   },
                   [&](ev::ShellFailed& e) {
                       write_status_line(i18n::tr("Ошибка shell: {e}", {{"e", e.message}}));
                       shell_ended(ctx);
                       feed_output(ctx);
                   },
                   [&](ev::ForwardResult& e) {
                       if (e.result)
                           notice = on_forward_result(e.forward_id, std::move(*e.result), std::nullopt);
                       else
                           notice = on_forward_result(e.forward_id, nullptr, std::move(e.result.error()));
                   },
                   [&](ev::MonitorSample& e) {
                       // Rebuilds the result with a pointer to const samples, the type
                       // apply_monitor_sample is given here; an error text is carried over
                       // unchanged.
                       std::expected<std::shared_ptr<const monitor::MetricsSample>, std::string> result =
                           e.result
                               ? std::expected<std::shared_ptr<const monitor::MetricsSample>, std::string>(*e.result)
                               : std::unexpected(e.result.error());
                       monitor::apply_monitor_sample(monitor, std::move(result), e.arrived_at);
                   },
                   [&](ev::ImageLoaded& e) {
                       // There are three outcomes: an error becomes a notice headed by the file
                       // name, an image opens a viewer, and a success with a null image does
                       // nothing.
                       if (!e.result) {
                           notice = Notice{std::string(remote_file_name(e.path)) + ": " + e.result.error(), true};
                       } else if (const auto& [image, bytes] = *e.result; image) {
                           open_image_viewer(image_viewers, next_local_id, e.path, *image, bytes);
                       }
                   },
                   [&](ev::ThumbnailLoaded& e) { apply_thumbnail(files.thumbnails, e.path, e.key, e.result); },
                   [&](ev::EditorOpened&) { notice = apply_editor_result(event, ctx); },
                   [&](ev::EditorSaved&) { notice = apply_editor_result(event, ctx); },
                   [&](ev::ExternalEditUpdate&) { notice = apply_editor_result(event, ctx); },
                   [&](ev::MovedOrCopied& e) {
                       // Open documents follow what was moved.
                       for (auto& doc : editors)
                           if (auto moved = remap_moved_path(e.moved, doc.path)) doc.path = std::move(*moved);
                       // An external edit may have no remote path yet, and such an edit is
                       // skipped.
                       for (auto& edit : external_edits)
                           if (edit.remote_path)
                               if (auto moved = remap_moved_path(e.moved, edit.remote_path->get()))
                                   edit.remote_path->set(std::move(*moved));
                       notice = apply_sftp_event(files, event, files_tasks(ctx));
                   },
                   [&](ev::OpFinished& e) {
                       // A renamed file's documents and edits save under its new name.
                       if (e.renamed)
                           remap_editor_paths({editors, external_edits, next_local_id}, e.renamed->first,
                                              e.renamed->second);
                       notice = apply_sftp_event(files, event, files_tasks(ctx));
                   },
                   // The file browser's kinds go to it; what it does not take is
                   // released here.
                   [&](auto&) { notice = apply_sftp_event(files, event, files_tasks(ctx)); },
               },
               event);
    return notice;
}

// Losing the shell need not mean losing the connection. If the SSH session is still open the state
// stays as it is, and with shell_open cleared the bar offers a new shell. If it is closed, the
// session is dropped and becomes disconnected.
void Session::shell_ended(const session::SessionContext&) {
    shell_input.reset();
    shell_open = false;
    if (ssh && ssh->is_closed()) {
        ssh.reset();
        state = connection_state::Disconnected{i18n::tr("Соединение закрыто")};
    }
}

// State and connection are stored first because the steps after them build on the connection;
// start_sftp is handed ssh directly. A shell is opened whatever the view, while the monitor and
// SFTP start here just when their view is showing. Forwards marked auto_start come last.
void Session::on_connected(std::shared_ptr<ssh::SshSession> connection, const session::SessionContext& ctx) {
    state = connection_state::Connected{};
    ssh = std::move(connection);
    prompts.clear();
    focus_terminal = view == ViewMode::Terminal;
    open_shell(ctx);
    if (view == ViewMode::Monitor) start_monitor(ctx);
    if (view == ViewMode::Files) start_sftp(files, ssh, files_tasks(ctx));
    for (const auto& spec : profile.forwards)
        if (spec.auto_start) spawn_forward(spec, ctx);
}

std::optional<Notice> Session::on_forward_result(std::uint64_t forward_id,
                                                 std::shared_ptr<forward::RunningForward> running,
                                                 std::optional<std::string> error) {
    // Matched by id, not by position, as the list can change between the start of a forward and
    // its result.
    auto entry = std::ranges::find(forwards, forward_id, &ForwardEntry::id);
    // Stopped or restarted meanwhile: `running` stops as it goes.
    if (entry == forwards.end()) return std::nullopt;
    entry->starting = false;
    if (!error) {
        entry->running = std::move(running);
        entry->last_error.reset();
        return std::nullopt;
    }
    // Copied, because the same text is moved into the notice below.
    entry->last_error = *error;
    std::string text = i18n::tr("Проброс {forward}: {e}",
                                {{"forward", config::describe_forward(entry->spec)}, {"e", std::move(*error)}});
    return Notice{std::move(text), true};
}

// Carries out what the terminal asked for while parsing. Write actions are gathered into one
// string, which keeps their order and sends them in a single call; that call is made with an empty
// string when there were none. Clipboard requests are dropped when the context has no
// set_clipboard.
void Session::pump_terminal_events(const session::SessionContext& ctx) {
    std::string replies;
    for (auto& action : terminal::drain_terminal_events(terminal)) {
        if (auto* write = std::get_if<terminal::term_action::Write>(&action))
            replies += write->bytes;
        else if (auto* clip = std::get_if<terminal::term_action::Clipboard>(&action); clip && ctx.set_clipboard)
            ctx.set_clipboard(clip->text);
        // A new title is kept by the terminal; the bell is not rung.
    }
    send_input(std::move(replies));
}

// Limits the time spent parsing output, so that a flood of it cannot starve the interface. All
// calls within one 16 ms window share the budget, however many events arrive. If the budget were 8
// ms and the first call took 3 ms, 5 ms would be left for the others. Returns whether output is
// still waiting.
bool Session::feed_output(const session::SessionContext& ctx) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kFrameWindow = std::chrono::milliseconds(16);
    auto now = Clock::now();
    // A window starts with the first call after the previous one ended. A call at 100 ms opens one
    // until 116 ms; a call at 110 ms shares it, and one at 117 ms starts afresh with nothing
    // spent.
    if (now >= feed_window_end_) {
        feed_window_end_ = now + kFrameWindow;
        feed_spent_ = {};
    }
    bool more = terminal.queued_bytes() > 0;
    // Real elapsed time is added, so the total can overshoot the budget. This test then skips
    // feeding, which also keeps the remainder passed to feed_queued above zero.
    if (more && feed_spent_ < kFeedBudget) {
        more = terminal.feed_queued(kFeedBudget - feed_spent_);
        feed_spent_ += Clock::now() - now;
        release_consumed_holds();
    }
    // Runs even when the budget is used up, so that replies already produced do not wait for the
    // next window.
    pump_terminal_events(ctx);
    // The rest waits for a frame: make sure one comes.
    if (more && ctx.repaint && *ctx.repaint)
        (*ctx.repaint)(ctx.routes ? ctx.routes->window_for(id) : session::kRootWindow);
    return more;
}

}  // namespace skelvane::ui
