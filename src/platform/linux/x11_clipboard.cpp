// The clipboard's file list on X11 (ICCCM selections): our own owner of
// CLIPBOARD on a thread and display connection of its own, and a reader that
// asks the current owner on a short-lived connection.
#include "platform/file_clipboard.hpp"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "core/file_uri.hpp"
#include "i18n/i18n.hpp"
#include "platform/thread_name.hpp"

// Xlib's headers come last: their macros (Status, Bool, None...) would
// rewrite ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#undef Status

namespace skelvane::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Larger lists are neither served nor read (a hostile owner's megabytes).
constexpr long kMaxListBytes = 8L << 20;

// Errors on our own connections are expected (a requestor's window that is
// gone before our answer) and are dropped; the rest go to the handler that
// was there before.
std::mutex g_displays_mutex;
// The displays whose errors are dropped. Connections are opened and closed on different threads,
// so every access holds g_displays_mutex.
std::set<Display*> g_displays;
// Set by prepare_file_clipboard, which both public entry points call before they open a
// connection.
XErrorHandler g_previous_handler = nullptr;

// Xlib has one error handler for the whole process, so this one has to tell our displays from
// those of other code. The lock is released before the earlier handler runs, so that handler is
// never called with our mutex held.
int on_x_error(Display* display, XErrorEvent* error) {
    {
        std::lock_guard lock(g_displays_mutex);
        if (g_displays.contains(display)) return 0;
    }
    return g_previous_handler ? g_previous_handler(display, error) : 0;
}

// A display connection of ours, closed on destruction.
class Connection {
public:
    Connection() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        std::lock_guard lock(g_displays_mutex);
        g_displays.insert(display_);
    }
    ~Connection() {
        if (!display_) return;
        // Closing still sends buffered requests, and their errors must find the display in the
        // set, so it is erased only afterwards.
        XCloseDisplay(display_);
        std::lock_guard lock(g_displays_mutex);
        g_displays.erase(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return display_ != nullptr; }
    Display* get() const { return display_; }

private:
    Display* display_;
};

struct Atoms {
    explicit Atoms(Display* display) {
        // False lets the server create a name it does not know yet, instead of answering None.
        const auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
        clipboard = atom("CLIPBOARD");
        targets = atom("TARGETS");
        timestamp = atom("TIMESTAMP");
        utf8 = atom("UTF8_STRING");
        uri_list = atom("text/uri-list");
        gnome = atom("x-special/gnome-copied-files");
        incr = atom("INCR");
        // The property on the reader's own window into which the selection's owner is asked to put
        // its answer.
        property = atom("SKELVANE_CLIPBOARD");
    }
    Atom clipboard, targets, timestamp, utf8, uri_list, gnome, incr, property;
};

// Selections need a window as owner or requestor and as a place for properties. This one is never
// mapped, so the user does not see it.
Window helper_window(Display* display) {
    return XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
}

void free_x(unsigned char* data) {
    if (data) XFree(data);
}

// Waits for an event that `wanted` accepts, reading what arrives meanwhile;
// false at the deadline.
template <class Wanted>
bool wait_for_event(Display* display, XEvent& event, Clock::time_point deadline,
                    const std::function<void()>& while_waiting, Wanted wanted) {
    // Queued events are looked at before the clock, so an answer that has already arrived counts
    // even at the deadline. An event that `wanted` turns down is gone for the caller; a caller
    // that needs it must deal with it inside `wanted`, as server_time does.
    for (;;) {
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (wanted(event)) return true;
        }
        if (Clock::now() >= deadline) return false;
        if (while_waiting) while_waiting();
        // The sleep is cut into pieces of at most 5 ms, so that while_waiting keeps being called
        // and the deadline is noticed soon after it passes.
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        ::poll(&ready, 1, 5);
    }
}

std::string local_host_name() {
    std::array<char, 256> name{};
    // A name that is cut short may come without a terminator; the last byte is left out of the
    // size and stays zero, so the string always ends.
    if (::gethostname(name.data(), name.size() - 1) != 0) return {};
    return name.data();
}

// ---- reading ----

class Reader {
public:
    Reader(Display* display, const ClipboardReadOptions& options)
        : display_(display), atoms_(display), window_(helper_window(display)), options_(options) {}
    ~Reader() { XDestroyWindow(display_, window_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Asks which targets the owner offers, prefers the GNOME list, and turns to text/uri-list when
    // the first is not offered, fails or yields no path. Each conversion has its own time limit,
    // so a slow owner can hold this call for about three of them: with a limit of 500 ms, some 1.5
    // s.
    std::vector<fs::path> files() {
        if (XGetSelectionOwner(display_, atoms_.clipboard) == None) return {};
        const auto offered = targets();
        std::vector<std::string> paths;
        if (offered.contains(atoms_.gnome)) {
            if (auto text = convert(atoms_.gnome)) paths = gnome_copied_files_paths(text->bytes, local_host_name());
        }
        if (paths.empty() && offered.contains(atoms_.uri_list)) {
            if (auto text = convert(atoms_.uri_list)) paths = uri_list_paths(text->bytes, local_host_name());
        }
        return {paths.begin(), paths.end()};
    }

private:
    std::set<Atom> targets() {
        std::set<Atom> out;
        auto value = convert(atoms_.targets);
        if (!value || value->format != 32) return out;
        // Xlib hands out every item of format 32 as a C long, whatever its size: where a long has
        // 8 bytes, an answer of 40 bytes is five atoms, not ten.
        const auto* atoms = reinterpret_cast<const long*>(value->bytes.data());
        for (std::size_t i = 0; i < value->bytes.size() / sizeof(long); ++i) out.insert(static_cast<Atom>(atoms[i]));
        return out;
    }

    struct Value {
        std::string bytes;
        int format = 8;
    };

    // The owner's answer for `target`; absent when refused, late, too large
    // or sent in pieces (INCR).
    std::optional<Value> convert(Atom target) {
        XConvertSelection(display_, atoms_.clipboard, target, atoms_.property, window_, CurrentTime);
        XEvent event;
        const bool answered = wait_for_event(display_, event, Clock::now() + options_.answer_limit,
                                             options_.while_waiting, [&](const XEvent& e) {
                                                 return e.type == SelectionNotify &&
                                                        e.xselection.requestor == window_ &&
                                                        e.xselection.selection == atoms_.clipboard;
                                             });
        if (!answered || event.xselection.property == None) return std::nullopt;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* raw = nullptr;
        // The length is counted in units of 4 bytes, so 8 MiB are 2,097,152 units. A longer value
        // leaves `after` above zero and is turned down below.
        const int status = XGetWindowProperty(display_, window_, atoms_.property, 0, kMaxListBytes / 4, True,
                                              AnyPropertyType, &type, &format, &count, &after, &raw);
        std::unique_ptr<unsigned char, void (*)(unsigned char*)> data(raw, &free_x);
        // The call above deletes the property only when it has read it to the end; this removes
        // one that was too long.
        XDeleteProperty(display_, window_, atoms_.property);
        if (status != Success || !data || after != 0 || type == atoms_.incr) return std::nullopt;
        // Items of format 32 arrive as longs, of format 16 as shorts.
        const std::size_t item = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        return Value{std::string(reinterpret_cast<const char*>(data.get()), count * item), format};
    }

    Display* display_;
    Atoms atoms_;
    Window window_;
    // Only a reference: the options must outlive the reader.
    const ClipboardReadOptions& options_;
};

// ---- owning ----

struct Offer {
    std::string uri_list;
    std::string gnome;
    // The plain paths, one to a line, served as UTF8_STRING.
    std::string text;
};

// The program's CLIPBOARD owner. Its thread does all the Xlib work on its own
// connection; the interface thread hands it an offer and waits for the
// answer.
class Owner {
public:
    // Built on first use and never again. If the display could not be opened then, no thread runs,
    // and every later offer in this process fails as well.
    static Owner& instance() {
        static Owner owner;
        return owner;
    }

    // Leaves the offer in pending_, wakes the owner thread and blocks until take_ownership has
    // filled answer_, for three seconds at most. It must not be called on the owner thread, which
    // would wait for itself.
    Status offer(Offer offer) {
        // No display, or no thread to answer from: nothing would take the offer.
        if (!thread_.joinable()) return fail(i18n::tr("нет соединения с графическим дисплеем"));
        std::unique_lock lock(mutex_);
        pending_ = std::move(offer);
        const std::uint64_t ticket = ++asked_;
        answer_.reset();
        // The mutex is still held here, so the thread gets to the offer only once wait_for below
        // has released it; the notification cannot come before the wait.
        wake();
        // Three seconds leave room for the two that server_time may spend waiting for the server.
        if (!answered_.wait_for(lock, std::chrono::seconds(3), [&] { return answered_ticket_ == ticket; }))
            return fail(i18n::tr("другая программа не отдала буфер обмена"));
        return *answer_;
    }

private:
    Owner() {
        // An early return leaves thread_ not joinable, which offer and the destructor take as the
        // sign that there is no owner. Both pipe ends are non-blocking, so that run can read until
        // the pipe is empty and wake cannot hang on a full one.
        if (!connection_ || ::pipe2(wake_.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
        display_ = connection_.get();
        atoms_.emplace(display_);
        window_ = helper_window(display_);
        // Needed for the PropertyNotify that server_time waits for. Selection events reach the
        // owner without being selected.
        XSelectInput(display_, window_, PropertyChangeMask);
        XFlush(display_);
        // Started last: the thread uses the display, the atoms, the window and the pipe without a
        // lock, so they must be complete by now.
        thread_ = std::thread([this] { run(); });
    }
    ~Owner() {
        if (!thread_.joinable()) return;
        // The display's end makes Xlib end the process from the owner thread.
        if (std::this_thread::get_id() == thread_.get_id()) {
            // A thread cannot join itself, and destroying a std::thread that is still joinable
            // would terminate the process.
            thread_.detach();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        // The thread must be gone before the pipe is closed here and the display after it, when
        // connection_ is destroyed. With the display the ownership ends too, so the files are no
        // longer on offer.
        thread_.join();
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    void wake() {
        // A byte in the pipe ends the poll in run. What the thread is to notice must be set before
        // this call. If the pipe is full the write fails without harm, because the bytes already
        // there wake the thread as well.
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(wake_[1], &byte, 1);
    }

    void run() {
        name_this_thread("skelvane-clip");
        // Each round looks at stopping_ and pending_, serves the queued events and then sleeps
        // until the server or wake has something.
        for (;;) {
            std::optional<Offer> offer;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                // Taken out under the lock but carried out after it, since take_ownership locks
                // mutex_ itself.
                if (pending_) offer = std::exchange(pending_, std::nullopt);
            }
            if (offer) take_ownership(std::move(*offer));
            // Must come before the poll: calls that wait for a server reply may already have read
            // events into Xlib's queue, and those no longer make the socket readable.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event);
            }
            std::array<pollfd, 2> ready{pollfd{ConnectionNumber(display_), POLLIN, 0}, pollfd{wake_[0], POLLIN, 0}};
            ::poll(ready.data(), ready.size(), -1);
            char drain[64];
            // Several wakes may have piled up, and a byte left behind would make every later poll
            // return at once. The shared state is read again only after this, so a wake swallowed
            // here is not lost.
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
    }

    // A server time for the ownership: the time of a property change on our
    // own window.
    Time server_time() {
        // Appending no items leaves the value as it is but still brings a PropertyNotify, which
        // carries the server's time.
        XChangeProperty(display_, window_, atoms_->timestamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        XEvent event;
        const bool seen = wait_for_event(display_, event, Clock::now() + std::chrono::seconds(2), {},
                                         [&](const XEvent& e) {
                                             if (e.type == PropertyNotify && e.xproperty.window == window_ &&
                                                 e.xproperty.atom == atoms_->timestamp)
                                                 return true;
                                             // No one else serves the events of this connection: a
                                             // request that another program sends during the wait
                                             // would stay unanswered if it were dropped here.
                                             handle(e);
                                             return false;
                                         });
        // When the server stays silent for two seconds, CurrentTime takes the place of a real
        // time, and TIMESTAMP requests will report it too.
        return seen ? event.xproperty.time : CurrentTime;
    }

    void take_ownership(Offer offer) {
        const Time time = server_time();
        XSetSelectionOwner(display_, atoms_->clipboard, window_, time);
        Status result;
        // XSetSelectionOwner reports no result, and the server ignores it when the time is older
        // than the last change of owner. Asking who owns the selection shows whether it worked.
        if (XGetSelectionOwner(display_, atoms_->clipboard) == window_) {
            // A request that arrived since the change waits in the queue until this thread handles
            // it, so it finds the new offer.
            current_ = std::move(offer);
            owned_since_ = time;
        } else {
            result = fail(i18n::tr("другая программа не отдала буфер обмена"));
        }
        // Locked only now, so that the waits for the server above do not keep offer or the
        // destructor from the mutex.
        std::lock_guard lock(mutex_);
        answer_ = std::move(result);
        answered_ticket_ = asked_;
        answered_.notify_all();
    }

    void handle(const XEvent& event) {
        if (event.type == SelectionClear && event.xselectionclear.selection == atoms_->clipboard) {
            // Another owner has taken over; without an offer, answer refuses requests that are
            // still on their way.
            current_.reset();
            return;
        }
        if (event.type == SelectionRequest) answer(event.xselectionrequest);
    }

    // Serves one request; a target we do not have, or a list too large for
    // one property, is refused.
    void answer(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = request.display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // None tells the requestor it was refused. It is replaced only in a branch that has
        // written the data, and the reply goes out in both cases, so the requestor need not wait
        // for its own time limit.
        reply.xselection.property = None;
        // Clients older than ICCCM 2 name no property: the target's name is used.
        const Atom property = request.property == None ? request.target : request.property;
        if (current_ && request.selection == atoms_->clipboard) {
            const Atom target = request.target;
            if (target == atoms_->targets) {
                // Longs, because Xlib expects data of format 32 as an array of long even where a
                // long has 64 bits.
                const std::array<long, 5> offered{static_cast<long>(atoms_->targets), static_cast<long>(atoms_->timestamp),
                                                  static_cast<long>(atoms_->gnome), static_cast<long>(atoms_->uri_list),
                                                  static_cast<long>(atoms_->utf8)};
                XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered.data()), offered.size());
                reply.xselection.property = property;
            } else if (target == atoms_->timestamp) {
                const long time = static_cast<long>(owned_since_);
                XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&time), 1);
                reply.xselection.property = property;
            } else if (const std::string* data = served(target); data && fits(*data)) {
                XChangeProperty(display_, request.requestor, property, target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
                reply.xselection.property = property;
            }
        }
        // Sent after the property is written, as the requestor may read it as soon as this event
        // arrives.
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    // Must be called only while current_ holds an offer. The pointer leads into it and is good
    // until the offer is replaced or dropped.
    const std::string* served(Atom target) const {
        if (target == atoms_->uri_list) return &current_->uri_list;
        if (target == atoms_->gnome) return &current_->gnome;
        if (target == atoms_->utf8) return &current_->text;
        return nullptr;
    }

    bool fits(const std::string& data) const {
        // Request sizes are counted in units of 4 bytes, and the extended size is 0 when the
        // server lacks large requests. The 1024 bytes leave room for the request's own fields:
        // 65,535 units give 262,140 - 1024 = 261,116, and data of that size or more is refused.
        // Larger servers are held to kMaxListBytes.
        long units = XExtendedMaxRequestSize(display_);
        if (units == 0) units = XMaxRequestSize(display_);
        return static_cast<long>(data.size()) < std::min(units * 4 - 1024, kMaxListBytes);
    }

    Connection connection_;
    // Set before the thread starts; from then on only that thread makes Xlib calls on it, until it
    // has been joined.
    Display* display_ = nullptr;
    std::optional<Atoms> atoms_;
    Window window_ = None;
    std::array<int, 2> wake_{-1, -1};
    std::thread thread_;

    // Guards the members from pending_ to stopping_, which the calling threads and the owner
    // thread share.
    std::mutex mutex_;
    std::condition_variable answered_;
    // Room for one offer: a newer one replaces an offer that the thread has not taken yet.
    std::optional<Offer> pending_;
    std::uint64_t asked_ = 0;
    std::uint64_t answered_ticket_ = 0;
    std::optional<Status> answer_;
    bool stopping_ = false;

    // The owner thread's own.
    std::optional<Offer> current_;
    Time owned_since_ = CurrentTime;
};

}  // namespace

// May be called any number of times. XInitThreads belongs before other Xlib calls, so code that
// opens a display of its own should come here first.
void prepare_file_clipboard() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        g_previous_handler = XSetErrorHandler(&on_x_error);
    });
}

Status put_files_on_clipboard(const std::vector<fs::path>& paths) {
    prepare_file_clipboard();
    if (paths.empty()) return fail(i18n::tr("нет файлов для буфера обмена"));
    std::vector<std::string> names;
    Offer offer;
    for (const auto& path : paths) {
        names.push_back(path.string());
        // /a and /b become /a, a line break and /b, with no break at the end.
        if (!offer.text.empty()) offer.text += '\n';
        offer.text += path.string();
    }
    offer.uri_list = uri_list_text(names);
    offer.gnome = gnome_copied_files_text(names);
    return Owner::instance().offer(std::move(offer));
}

// An error means that there is no display. An empty list covers the rest: no owner, no files, a
// refusal or an answer that came too late. When this program owns the clipboard, its owner thread
// answers, so waiting here does not block the reply.
Result<std::vector<fs::path>> clipboard_files(const ClipboardReadOptions& options) {
    prepare_file_clipboard();
    Connection connection;
    if (!connection) return fail(i18n::tr("нет соединения с графическим дисплеем"));
    // Declared after the connection, so that its window is destroyed while the display is still
    // open.
    Reader reader(connection.get(), options);
    return reader.files();
}

}  // namespace skelvane::platform
