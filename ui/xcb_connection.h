// A connection of the program's own to the X server that Qt paints on, with
// the little that the X11 helpers (the frame request, the clipboard reader)
// need from it: replies that free themselves, atoms interned in one round
// trip, and events taken as they come or waited for until a deadline.
//
// A connection of its own, because Qt reads the events of its connection on a
// thread of its own: an event that a helper waits for would never reach it.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace trelo::ui {

struct XcbFree {
    void operator()(void* pointer) const noexcept { std::free(pointer); }
};
// A reply or an event, which xcb allocates and the caller frees.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, XcbFree>;

// Whether an event is the one waited for.
using XcbEventTest = std::function<bool(const xcb_generic_event_t&)>;

class XcbConnection {
public:
    // Connects to the display that Qt paints on (so that `-display` counts as
    // well as DISPLAY). A failed connection is no exception: ok() says so.
    XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;
    ~XcbConnection();

    // Whether the server can be talked to: connected and not broken since.
    [[nodiscard]] bool ok() const;
    [[nodiscard]] xcb_connection_t* get() const noexcept { return connection_; }
    [[nodiscard]] int fileDescriptor() const;
    // The root window of the connection's screen.
    [[nodiscard]] xcb_window_t root() const noexcept { return root_; }

    // The atoms named, in their order, with one round trip; XCB_ATOM_NONE
    // for a name that the server did not intern.
    [[nodiscard]] std::vector<xcb_atom_t> InternAtoms(std::span<const std::string_view> names) const;

    // The first event already read from the server that `wanted` accepts;
    // the events before it are dropped. Nothing when none is there yet.
    [[nodiscard]] XcbReply<xcb_generic_event_t> TakeEvent(const XcbEventTest& wanted) const;

    // The first event that `wanted` accepts, waiting on the connection's
    // socket until `deadline`; nothing when the deadline passes first or the
    // connection breaks. Blocks the calling thread: for short waits only.
    [[nodiscard]] XcbReply<xcb_generic_event_t> WaitForEvent(const XcbEventTest& wanted,
                                                             std::chrono::steady_clock::time_point deadline) const;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
};

}  // namespace trelo::ui
