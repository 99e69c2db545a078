#pragma once
// One session tab: the connection to one saved host and everything that
// hangs off it (terminal, file browser, forwards, monitor, editors, pending
// connection prompts).
//
// A session is touched only on the UI thread while the application state is
// locked. Work that talks to the network runs as tasks on the I/O runtime;
// the session starts them, keeps what it needs to reach or stop them, and
// takes their results as SessionEvents (handle_event). Every Session::connect
// starts a new generation: events sent by sinks of an older one are dropped
// by the application before they reach the session.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "config/hosts.hpp"
#include "config/settings.hpp"
#include "monitor/monitor_state.hpp"
#include "session/event_sink.hpp"
#include "session/monitor_task.hpp"
#include "session/notice.hpp"
#include "session/pending_prompt.hpp"
#include "session/session_context.hpp"
#include "session/shell_input.hpp"
#include "ssh/prompts.hpp"
#include "terminal/terminal.hpp"
#include "ui/editor/editor_docs.hpp"
#include "ui/editor/external_edits.hpp"
#include "ui/images/image_viewers.hpp"
#include "ui/session/session_documents.hpp"

namespace skelvane::ssh {
class SshSession;
}
namespace skelvane::forward {
class RunningForward;
}

namespace skelvane::ui {

enum class ViewMode : std::uint8_t { Terminal = 0, Files = 1, Monitor = 2 };

namespace connection_state {
struct Connecting {};
struct Connected {};
struct Failed {
    std::string text;
};
struct Disconnected {
    std::string text;
};
}  // namespace connection_state
using ConnectionState = std::variant<connection_state::Connecting, connection_state::Connected,
                                     connection_state::Failed, connection_state::Disconnected>;

struct ForwardEntry {
    config::PortForward spec;
    std::shared_ptr<forward::RunningForward> running;  // dropping the last holder stops it
    std::optional<std::string> last_error;
    std::uint64_t id = 0;
    bool starting = false;
};

// A notice for the window's notifications.
using Notice = session::Notice;

// What the terminal view keeps between frames.
struct TerminalViewState {
    struct CellPos {
        int column = 0;
        int line = 0;
        bool operator==(const CellPos&) const = default;
    };
    std::optional<CellPos> last_report_cell;
    float wheel_rest = 0.0f;
    bool selecting = false;
    std::uint8_t pressed_button = 255;  // X10 code of the press reported to the application
    // Counting clicks for double and triple clicks, and where the primary
    // button went down on the view.
    double last_click_time = -1.0;
    int click_count = 0;
    std::optional<CellPos> last_click_cell;
    std::optional<CellPos> press_cell;
    bool press_right_half = false;
};

// Output fed into the terminal per frame at most: a flood (cat of a large
// file) leaves the rest queued for the next frames and the window answers.
inline constexpr std::chrono::milliseconds kFeedBudget{6};

class Session {
public:
    // Starts nothing; the creator calls connect() next.
    Session(std::uint64_t id, config::HostProfile profile, ViewMode view, const config::Settings& settings);
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;

    session::EventSink event_sink(const session::SessionContext& ctx) const;
    // The sink, runtime, connection and clipboard the file browser's tasks get.
    FilesTasks files_tasks(const session::SessionContext& ctx) const {
        return {event_sink(ctx), ctx.executor, ssh, ctx.set_clipboard};
    }

    // Connects, or reconnects on the same record: the old connection's work
    // stops, the terminal keeps its contents.
    void connect(const session::SessionContext& ctx);
    // A (new) shell on the current connection, of the terminal's size.
    void open_shell(const session::SessionContext& ctx);
    // Stops all work of the current connection; state, generation, prompts
    // and the terminal stay.
    void shutdown_connection(const session::SessionContext& ctx);
    // Ends the connection for good (tab or window closed, "Disconnect");
    // the caller sets the state it wants afterwards.
    void close(const session::SessionContext& ctx);
    void set_view(ViewMode view, const session::SessionContext& ctx);
    void start_monitor(const session::SessionContext& ctx);
    void send_input(std::string bytes);
    void resize_pty(std::uint32_t columns, std::uint32_t rows);
    void spawn_forward(config::PortForward spec, const session::SessionContext& ctx);
    void stop_forward(std::uint64_t forward_id);
    std::string tab_title() const;

    // Applies one event of the current generation; at most one notice.
    std::optional<Notice> handle_event(session::SessionEvent event, const session::SessionContext& ctx);
    // Sends the terminal's replies to the shell in one write and carries
    // out its title and clipboard requests.
    void pump_terminal_events(const session::SessionContext& ctx);
    // Feeds queued shell output within this frame's budget, then pumps;
    // true while output is left for a later frame.
    bool feed_output(const session::SessionContext& ctx);

    bool connected() const { return std::holds_alternative<connection_state::Connected>(state); }
    bool connecting() const { return std::holds_alternative<connection_state::Connecting>(state); }

    std::uint64_t id = 0;
    config::HostProfile profile;
    ConnectionState state = connection_state::Connecting{};
    ViewMode view = ViewMode::Terminal;
    std::uint64_t generation = 0;
    std::shared_ptr<ssh::SshSession> ssh;
    std::optional<session::ShellInputSender> shell_input;
    bool shell_open = false;
    terminal::Terminal terminal;
    FilesViewState files;
    std::vector<EditorDoc> editors;
    std::vector<ImageViewer> image_viewers;
    std::vector<ExternalEdit> external_edits;
    session::PromptQueue prompts;
    std::vector<ForwardEntry> forwards;
    monitor::MonitorState monitor;
    session::MonitorSampler monitor_running;
    config::PortForward forward_form;
    std::optional<std::string> search;
    bool search_no_match = false;
    bool search_focus = false;
    std::uint64_t next_local_id = 1;
    bool focus_terminal = true;
    TerminalViewState term_view;

private:
    // Shell output and status lines wait in the terminal's queue; an
    // output's hold is kept until the terminal has consumed its bytes, so a
    // flood the frames cannot keep up with waits on the server's side.
    void queue_output(std::string_view bytes, session::OutputHold hold = nullptr);
    void release_consumed_holds();
    void write_status_line(std::string_view text);
    void shell_ended(const session::SessionContext& ctx);
    void on_connected(std::shared_ptr<ssh::SshSession> connection, const session::SessionContext& ctx);
    // Kinds 23 to 25; a saved or uploaded file has the folder listed again.
    std::optional<Notice> apply_editor_result(const session::SessionEvent& event, const session::SessionContext& ctx);
    std::optional<Notice> on_forward_result(std::uint64_t forward_id, std::shared_ptr<forward::RunningForward> running,
                                            std::optional<std::string> error);

    // The share of kFeedBudget spent in the current frame window.
    std::chrono::steady_clock::time_point feed_window_end_{};
    std::chrono::steady_clock::duration feed_spent_{};
    std::uint64_t output_queued_ = 0;                                         // bytes ever queued
    std::deque<std::pair<std::uint64_t, session::OutputHold>> output_holds_;  // end of its bytes, hold
};

// The dimmed, bracketed line a session writes into its terminal.
std::string status_line_bytes(std::string_view text);

}  // namespace skelvane::ui
