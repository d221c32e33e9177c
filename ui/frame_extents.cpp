#include "ui/frame_extents.h"

#include <QGuiApplication>
#include <QWindow>
#include <array>
#include <chrono>
#include <span>
#include <string_view>

#ifdef TRELO_X11
#include "ui/xcb_connection.h"
#endif

namespace trelo::ui {

#ifdef TRELO_X11
namespace {

using namespace std::chrono_literals;

// A window manager answers within a few milliseconds, on a busy machine in
// some tens; one that has not answered by then is not waited for any longer.
constexpr auto kPatience = 500ms;

enum AtomName : std::size_t { kSupported, kRequest, kExtents, kAtomCount };
constexpr std::array<std::string_view, kAtomCount> kAtomNames = {"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
                                                                 "_NET_FRAME_EXTENTS"};

bool WindowManagerOffers(const XcbConnection& x, xcb_atom_t supportedAtom, xcb_atom_t request) {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        x.get(), xcb_get_property(x.get(), 0, x.root(), supportedAtom, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return false;
    const std::span supported(static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get())),
                              static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4);
    for (xcb_atom_t atom : supported) {
        if (atom == request) return true;
    }
    return false;
}

std::optional<QMargins> ReadExtents(const XcbConnection& x, xcb_window_t window, xcb_atom_t extents) {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        x.get(), xcb_get_property(x.get(), 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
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
    const auto* qtX11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!qtX11 || !qtX11->connection()) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The window is Qt's, created over Qt's connection: a round trip there
    // makes sure that the server knows it before this connection names it.
    const XcbReply<xcb_get_input_focus_reply_t> synced(
        xcb_get_input_focus_reply(qtX11->connection(), xcb_get_input_focus(qtX11->connection()), nullptr));

    const XcbConnection x;
    if (!x.ok() || !synced) return std::nullopt;
    const std::vector<xcb_atom_t> atoms = x.InternAtoms(kAtomNames);
    if (atoms[kRequest] == XCB_ATOM_NONE || !WindowManagerOffers(x, atoms[kSupported], atoms[kRequest])) {
        return std::nullopt;
    }

    // The answer is a property on the window: this connection hears of its
    // change, asked for before the request goes out.
    const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x.get(), id, XCB_CW_EVENT_MASK, &propertyChanges);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = id;
    request.type = atoms[kRequest];
    xcb_send_event(x.get(), 0, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(x.get());

    // A frame that the window manager had set before counts as well.
    if (auto extents = ReadExtents(x, id, atoms[kExtents])) return extents;
    const xcb_atom_t extentsAtom = atoms[kExtents];
    const auto changed = x.WaitForEvent(
        [id, extentsAtom](const xcb_generic_event_t& any) {
            if ((any.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(any);
            return notify.window == id && notify.atom == extentsAtom;
        },
        std::chrono::steady_clock::now() + kPatience);
    if (!changed) return std::nullopt;
    return ReadExtents(x, id, extentsAtom);
}

#else
std::optional<QMargins> RequestFrameExtents(const QWindow&) { return std::nullopt; }
#endif

}  // namespace trelo::ui
