/*
 * Opens a second connection to Qt's display, finds its root window, and offers atom lookup and
 * event retrieval on it. The waiting call is built on the non-blocking one and sleeps on the
 * socket only once no event is queued. Neither flushes, so callers must flush their requests
 * before waiting for an answer.
 */
#include "ui/xcb_connection.h"

#include <poll.h>

#include <QGuiApplication>
#include <algorithm>
#include <cerrno>

// Last: Xlib's macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xlib.h>

namespace trelo::ui {

namespace {

// Null without a Qt X11 application, which makes xcb_connect fall back to DISPLAY.
const char* QtDisplayName() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display ? DisplayString(display) : nullptr;
}

}  // namespace

XcbConnection::XcbConnection() {
    int screenNumber = 0;
    connection_ = xcb_connect(QtDisplayName(), &screenNumber);
    // Even a failed connection is an object that the destructor must release; root_ stays
    // XCB_NONE.
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // A display of ":0.1" gives screen number 1, hence one step along the list.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem > 0) root_ = screens.data->root;
}

XcbConnection::~XcbConnection() { xcb_disconnect(connection_); }

bool XcbConnection::ok() const { return xcb_connection_has_error(connection_) == 0 && root_ != XCB_NONE; }

int XcbConnection::fileDescriptor() const { return xcb_get_file_descriptor(connection_); }

std::vector<xcb_atom_t> XcbConnection::InternAtoms(std::span<const std::string_view> names) const {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    // All requests go out before the first reply is awaited; asking and waiting name by name would
    // cost a round trip each.
    for (const std::string_view name : names) {
        cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    }
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
        // A failed name still takes its place, so indexes match `names`.
        atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    return atoms;
}

XcbReply<xcb_generic_event_t> XcbConnection::TakeEvent(const XcbEventTest& wanted) const {
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
        if (wanted(*event)) return event;
    }
    return nullptr;
}

XcbReply<xcb_generic_event_t> XcbConnection::WaitForEvent(const XcbEventTest& wanted,
                                                          std::chrono::steady_clock::time_point deadline) const {
    for (;;) {
        // Comes before the poll, since events xcb has already read no longer make the socket
        // readable.
        if (XcbReply<xcb_generic_event_t> event = TakeEvent(wanted)) return event;
        if (!ok()) return nullptr;
        // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        pollfd socket{fileDescriptor(), POLLIN, 0};
        // The cap keeps the value within int; a 90 second wait polls for 60, then 30.
        const int ready = poll(&socket, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000)));
        // A signal merely restarts the loop with the time left recomputed.
        if (ready < 0 && errno != EINTR) return nullptr;
    }
}

}  // namespace trelo::ui
