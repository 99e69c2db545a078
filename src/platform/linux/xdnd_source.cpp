#include "platform/xdnd_source.hpp"

#include <array>
#include <string>

#include "core/file_uri.hpp"
#include "platform/xdnd_protocol.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// Xlib's macro would stand for our own result type below.
#undef Status

namespace skelvane::platform {
namespace {

using xdnd::Kind;
using xdnd::MessageData;
using xdnd::Outgoing;
using xdnd::SourceMachine;

// Errors of the toolkit's display while a drag runs (a target window that
// vanished between two requests) are ignored; every other display's go to
// the handler that was there before.
Display* g_quiet_display = nullptr;
XErrorHandler g_previous_handler = nullptr;

int quiet_errors(Display* display, XErrorEvent* error) {
    if (display == g_quiet_display) return 0;
    return g_previous_handler ? g_previous_handler(display, error) : 0;
}

struct Atoms {
    Atom aware, selection, enter, position, status, leave, drop, finished, copy, uri_list, targets, type_list;

    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          leave(XInternAtom(d, "XdndLeave", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          copy(XInternAtom(d, "XdndActionCopy", False)),
          uri_list(XInternAtom(d, "text/uri-list", False)),
          targets(XInternAtom(d, "TARGETS", False)),
          type_list(XInternAtom(d, "XdndTypeList", False)) {}
};

MessageData message_data(const XClientMessageEvent& message) {
    MessageData data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = message.data.l[i];
    return data;
}

class X11Drag final : public XdndDrag {
public:
    X11Drag(Display* display, Window source, Window helper, std::string uri_list)
        : display_(display),
          root_(DefaultRootWindow(display)),
          source_(source),
          helper_(helper),
          atoms_(display),
          uri_list_(std::move(uri_list)),
          machine_(helper, atoms_.copy, {atoms_.uri_list}) {}

    ~X11Drag() override {
        if (keyboard_grabbed_) XUngrabKeyboard(display_, CurrentTime);
        XDestroyWindow(display_, helper_);
        XFlush(display_);
        XSync(display_, False);
        if (g_quiet_display == display_) {
            XSetErrorHandler(g_previous_handler);
            g_quiet_display = nullptr;
        }
    }

    skelvane::Status own_selection() {
        XSetSelectionOwner(display_, atoms_.selection, helper_, CurrentTime);
        if (XGetSelectionOwner(display_, atoms_.selection) != helper_)
            return fail("the X server refused the XdndSelection");
        // Escape reaches the drag wherever the keyboard's focus is; without
        // the grab only while the window has it.
        keyboard_grabbed_ =
            XGrabKeyboard(display_, source_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        return {};
    }

    void handle_event(const void* raw) override {
        const XEvent& event = *static_cast<const XEvent*>(raw);
        if (event.xany.display != display_ || done()) return;
        const auto now = SourceMachine::Clock::now();
        switch (event.type) {
            case MotionNotify:
                time_ = event.xmotion.time;
                follow(event.xmotion.x_root, event.xmotion.y_root);
                break;
            case ButtonRelease:
                if (event.xbutton.button != Button1) break;
                time_ = event.xbutton.time;
                follow(event.xbutton.x_root, event.xbutton.y_root);
                machine_.release(time_, now, out_);
                break;
            case KeyPress: {
                XKeyEvent key = event.xkey;
                if (XLookupKeysym(&key, 0) == XK_Escape) machine_.cancel(out_);
                break;
            }
            case ClientMessage:
                if (event.xclient.window != helper_ || event.xclient.format != 32) break;
                if (event.xclient.message_type == atoms_.status)
                    machine_.status(message_data(event.xclient), now, out_);
                else if (event.xclient.message_type == atoms_.finished)
                    machine_.finished(message_data(event.xclient));
                break;
            case SelectionRequest:
                if (event.xselectionrequest.owner == helper_) answer(event.xselectionrequest);
                break;
            default: break;
        }
        send();
    }

    void step() override {
        if (done()) return;
        Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        if (XQueryPointer(display_, root_, &root, &child, &x, &y, &wx, &wy, &mask)) {
            follow(x, y);
            // The release went to a window that is not the toolkit's.
            if (!(mask & Button1Mask)) machine_.release(0, SourceMachine::Clock::now(), out_);
        }
        machine_.tick(SourceMachine::Clock::now(), out_);
        send();
    }

    bool done() const override { return machine_.phase() == SourceMachine::Phase::Done; }
    bool delivered() const override { return machine_.delivered(); }

private:
    // The window under root (x, y) that takes drops, walking down from the
    // top-level window (the window manager's frame holds the client).
    std::pair<Window, int> target_at(int x, int y) {
        Window from = root_;
        for (int depth = 0; depth < 8; ++depth) {
            Window child = 0;
            int cx = 0, cy = 0;
            if (!XTranslateCoordinates(display_, root_, from, x, y, &cx, &cy, &child) || child == None) break;
            if (auto version = aware_version(child)) return {child, *version};
            from = child;
        }
        return {0, 0};
    }

    std::optional<int> aware_version(Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, atoms_.aware, 0, 1, False, AnyPropertyType, &type, &format, &count,
                               &left, &data) != Success)
            return std::nullopt;
        std::optional<int> version;
        if (data && type == XA_ATOM && format == 32 && count == 1)
            version = xdnd::agreed_version(static_cast<long>(*reinterpret_cast<unsigned long*>(data)));
        if (data) XFree(data);
        return version;
    }

    void follow(int x, int y) {
        if (machine_.phase() != SourceMachine::Phase::Dragging) return;
        if (last_ && last_->first == x && last_->second == y) return;
        last_ = {x, y};
        auto [target, version] = target_at(x, y);
        machine_.pointer(target, version, x, y, time_, out_);
    }

    void send() {
        for (const Outgoing& message : out_) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.display = display_;
            event.xclient.window = message.target;
            event.xclient.format = 32;
            switch (message.kind) {
                case Kind::Enter: event.xclient.message_type = atoms_.enter; break;
                case Kind::Position: event.xclient.message_type = atoms_.position; break;
                case Kind::Leave: event.xclient.message_type = atoms_.leave; break;
                case Kind::Drop: event.xclient.message_type = atoms_.drop; break;
            }
            for (std::size_t i = 0; i < message.data.size(); ++i) event.xclient.data.l[i] = message.data[i];
            XSendEvent(display_, message.target, False, NoEventMask, &event);
        }
        if (!out_.empty()) XFlush(display_);
        out_.clear();
    }

    void answer(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display_;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // Obsolete clients name no property: the target's name stands for it.
        const Atom property = request.property != None ? request.property : request.target;
        reply.xselection.property = None;
        if (request.selection == atoms_.selection) {
            if (request.target == atoms_.targets) {
                const std::array<Atom, 2> offered{atoms_.targets, atoms_.uri_list};
                XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered.data()), offered.size());
                reply.xselection.property = property;
            } else if (request.target == atoms_.uri_list) {
                XChangeProperty(display_, request.requestor, property, atoms_.uri_list, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri_list_.data()),
                                static_cast<int>(uri_list_.size()));
                reply.xselection.property = property;
            }
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    Display* display_;
    Window root_;
    Window source_;
    Window helper_;
    bool keyboard_grabbed_ = false;
    Atoms atoms_;
    std::string uri_list_;
    SourceMachine machine_;
    std::vector<Outgoing> out_;
    Time time_ = CurrentTime;
    std::optional<std::pair<int, int>> last_;
};

}  // namespace

Result<std::unique_ptr<XdndDrag>> XdndDrag::start(void* display_handle, unsigned long window,
                                                  std::vector<std::filesystem::path> files) {
    auto* display = static_cast<Display*>(display_handle);
    if (!display || window == 0) return fail("no X11 window");
    if (files.empty()) return fail("no files");
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.string());

    if (!g_quiet_display) {
        XSync(display, False);
        g_previous_handler = XSetErrorHandler(quiet_errors);
        g_quiet_display = display;
    }
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window helper = XCreateWindow(display, DefaultRootWindow(display), -100, -100, 1, 1, 0, CopyFromParent,
                                        InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
    auto drag = std::make_unique<X11Drag>(display, window, helper, uri_list_text(paths));
    if (auto owned = drag->own_selection(); !owned) return std::unexpected(std::move(owned.error()));
    return drag;
}

std::optional<DropHover> drop_hover_change(const void* raw) {
    const XEvent& event = *static_cast<const XEvent*>(raw);
    if (event.type != ClientMessage || event.xclient.format != 32) return std::nullopt;
    Display* display = event.xany.display;
    const Atom type = event.xclient.message_type;
    // Only if the atoms exist: no drag has ever happened on this display otherwise.
    if (type == XInternAtom(display, "XdndEnter", True)) return DropHover{event.xclient.window, true};
    if (type == XInternAtom(display, "XdndLeave", True) || type == XInternAtom(display, "XdndDrop", True))
        return DropHover{event.xclient.window, false};
    return std::nullopt;
}

}  // namespace skelvane::platform
