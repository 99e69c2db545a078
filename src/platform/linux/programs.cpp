#include "platform/programs.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace skelvane::platform {
namespace {

// posix_spawn's file actions, released on every path.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Starts the program with standard input and error on the null device and
// standard output on `output_fd` (the null device when negative), passing
// no other descriptor of ours.
Result<pid_t> spawn(const ProgramCall& call, int output_fd) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(call.program.c_str()));
    for (const std::string& argument : call.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    FileActions actions;
    int failed = posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    if (!failed) failed = posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    if (!failed) {
        failed = output_fd < 0 ? posix_spawn_file_actions_adddup2(actions.get(), 2, 1)
                               : posix_spawn_file_actions_adddup2(actions.get(), output_fd, 1);
    }
    // Descriptors opened without close-on-exec elsewhere in the program
    // (sockets, SSH channels) must not live on in the child.
    if (!failed) failed = posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    if (failed) return fail(std::strerror(failed));

    pid_t pid = 0;
    if (int error = posix_spawnp(&pid, call.program.c_str(), actions.get(), nullptr, argv.data(), environ))
        return fail(std::strerror(error));
    return pid;
}

// A thread of its own waits for the child, so it never lingers as a zombie.
void reap_aside(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

Result<int> start_program(const ProgramCall& call) {
    auto pid = spawn(call, -1);
    if (!pid) return std::unexpected(std::move(pid.error()));
    reap_aside(*pid);
    return static_cast<int>(*pid);
}

Status open_with_default_program(const std::filesystem::path& file) {
    auto started = start_program(ProgramCall{"xdg-open", {file.string()}});
    if (!started) return std::unexpected(std::move(started.error()));
    return {};
}

// Who is told when the program ends; the watching thread and the object
// share it, and the object's end silences it.
struct WatchedProgram::ExitWatch {
    std::mutex mutex;
    std::function<void()> on_exit;
};

Result<WatchedProgram> WatchedProgram::start(const ProgramCall& call, std::size_t output_limit,
                                             std::function<void()> on_exit) {
    std::array<int, 2> pipe_fds{};
    if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return fail(std::strerror(errno));
    auto pid = spawn(call, pipe_fds[1]);
    ::close(pipe_fds[1]);
    if (!pid) {
        ::close(pipe_fds[0]);
        return std::unexpected(std::move(pid.error()));
    }
    ::fcntl(pipe_fds[0], F_SETFL, ::fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
    WatchedProgram program(*pid, pipe_fds[0], output_limit);
    if (on_exit) {
        // A descriptor of this very process (not of its number, which a
        // later process may take) becomes readable when it ends; the exit
        // itself is still reaped by poll().
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0));
        if (process >= 0) {
            program.watch_ = std::make_shared<ExitWatch>();
            program.watch_->on_exit = std::move(on_exit);
            std::thread([process, watch = program.watch_] {
                pollfd ended{.fd = process, .events = POLLIN, .revents = 0};
                while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
                }
                ::close(process);
                std::lock_guard lock(watch->mutex);
                if (watch->on_exit) watch->on_exit();
            }).detach();
        }
    }
    return program;
}

WatchedProgram::WatchedProgram(pid_t pid, int output_fd, std::size_t output_limit)
    : pid_(pid), output_fd_(output_fd), output_limit_(output_limit) {}

WatchedProgram::WatchedProgram(WatchedProgram&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      output_fd_(std::exchange(other.output_fd_, -1)),
      output_limit_(other.output_limit_),
      output_(std::move(other.output_)),
      exit_(std::move(other.exit_)),
      watch_(std::move(other.watch_)) {}

WatchedProgram& WatchedProgram::operator=(WatchedProgram&& other) noexcept {
    if (this != &other) {
        abandon();
        pid_ = std::exchange(other.pid_, -1);
        output_fd_ = std::exchange(other.output_fd_, -1);
        output_limit_ = other.output_limit_;
        output_ = std::move(other.output_);
        exit_ = std::move(other.exit_);
        watch_ = std::move(other.watch_);
    }
    return *this;
}

WatchedProgram::~WatchedProgram() { abandon(); }

void WatchedProgram::abandon() {
    if (watch_) {
        std::lock_guard lock(watch_->mutex);
        watch_->on_exit = nullptr;
    }
    watch_.reset();
    if (output_fd_ >= 0) ::close(std::exchange(output_fd_, -1));
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        reap_aside(std::exchange(pid_, -1));
    }
}

void WatchedProgram::drain_output() {
    std::array<char, 4096> buffer{};
    while (output_fd_ >= 0) {
        const ssize_t n = ::read(output_fd_, buffer.data(), buffer.size());
        if (n > 0) {
            const std::size_t room = output_limit_ - std::min(output_limit_, output_.size());
            output_.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
        } else if (n == 0) {
            ::close(std::exchange(output_fd_, -1));
        } else if (errno != EINTR) {
            return;  // nothing more for now
        }
    }
}

std::optional<WatchedProgram::Exit> WatchedProgram::poll() {
    if (exit_) return exit_;
    drain_output();
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    pid_t waited = 0;
    do {
        waited = waitpid(pid_, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited == 0) return std::nullopt;
    pid_ = -1;
    // Whatever the program wrote before it ended is in the pipe now; a child
    // of its own that still holds the pipe cannot keep us waiting.
    drain_output();
    if (output_fd_ >= 0) ::close(std::exchange(output_fd_, -1));
    Exit exit;
    if (waited > 0 && WIFEXITED(status)) exit.code = WEXITSTATUS(status);
    exit.output = std::move(output_);
    exit_ = std::move(exit);
    return exit_;
}

std::vector<std::filesystem::path> split_path_list(std::string_view list, bool keep_empty) {
    std::vector<std::filesystem::path> folders;
    std::size_t pos = 0;
    while (true) {
        const std::size_t colon = list.find(':', pos);
        std::string_view entry = list.substr(pos, colon == std::string_view::npos ? list.npos : colon - pos);
        if (keep_empty || !entry.empty()) folders.emplace_back(entry);
        if (colon == std::string_view::npos) break;
        pos = colon + 1;
    }
    return folders;
}

std::vector<std::filesystem::path> path_folders() {
    if (const char* path = std::getenv("PATH")) return split_path_list(path, false);
    return {};
}

bool is_program_file(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> find_program(std::span<const std::filesystem::path> folders,
                                                  std::string_view relative) {
    for (const std::filesystem::path& folder : folders) {
        std::filesystem::path candidate = folder / relative;
        if (!is_program_file(candidate)) continue;
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(candidate, error);
        return error ? candidate : absolute;
    }
    return std::nullopt;
}

}  // namespace skelvane::platform
