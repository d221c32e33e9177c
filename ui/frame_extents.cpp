#include "ui/frame_extents.h"

#include <QGuiApplication>
#include <QWindow>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <span>
#include <thread>

#ifdef TRELO_X11
#include <xcb/xcb.h>
#endif

namespace trelo::ui {

#ifdef TRELO_X11
namespace {

using namespace std::chrono_literals;

// A window manager answers within a few milliseconds, on a busy machine in
// some tens; one that has not answered by then is not waited for any longer.
constexpr auto kPatience = 500ms;

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

struct Atoms {
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
};

Atoms InternAtoms(xcb_connection_t* connection) {
    constexpr std::array<std::string_view, 3> names = {"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
                                                       "_NET_FRAME_EXTENTS"};
    std::array<xcb_intern_atom_cookie_t, 3> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(names[i].size()), names[i].data());
    }
    std::array<xcb_atom_t, 3> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (auto reply = Owned(xcb_intern_atom_reply(connection, cookies[i], nullptr))) atoms[i] = reply->atom;
    }
    return {atoms[0], atoms[1], atoms[2]};
}

bool WindowManagerOffers(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms) {
    auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atoms.supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return false;
    const std::span supported(static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get())),
                              static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4);
    for (xcb_atom_t atom : supported) {
        if (atom == atoms.request) return true;
    }
    return false;
}

std::optional<QMargins> ReadExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents) {
    auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
    // Left, right, top, bottom.
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                    static_cast<int>(value[3]));
}

}  // namespace

std::optional<QMargins> RequestFrameExtents(const QWindow& window) {
    // Other platforms may offer the interface too (offscreen does), without
    // a connection behind it.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.handle()) return std::nullopt;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const Atoms atoms = InternAtoms(connection);
    if (atoms.request == XCB_ATOM_NONE || !WindowManagerOffers(connection, root, atoms)) return std::nullopt;

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = atoms.request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);

    // The answer is a property on the window; Qt's own event handling reads
    // the connection's events, so the property is read back until it is set.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    do {
        if (auto extents = ReadExtents(connection, id, atoms.extents)) return extents;
        std::this_thread::sleep_for(1ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

#else
std::optional<QMargins> RequestFrameExtents(const QWindow&) { return std::nullopt; }
#endif

}  // namespace trelo::ui
