// Another X client for the end-to-end tests, doing what the common tools
// cannot:
//   x_peer silent-owner              takes the CLIPBOARD selection and never
//                                    answers a request for it
//   x_peer slow-owner MS TEXT        offers TEXT as UTF8_STRING, answering
//                                    each request MS milliseconds late
//   x_peer cover X Y W H MS          shows a red window over the given screen
//                                    area for MS milliseconds
// An owner prints "owning" once it holds the selection and ends when another
// client takes it over. Any failure is reported on stderr with status 1.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "x_peer: %s\n", what);
    std::exit(1);
}

struct Session {
    xcb_connection_t* connection;
    xcb_screen_t* screen;
};

Session Connect() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) Fail("cannot connect to the X server");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    return {connection, screens.data};
}

xcb_atom_t Intern(xcb_connection_t* connection, std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    if (!reply) Fail("cannot intern an atom");
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_window_t CreateWindow(const Session& session, std::int16_t x, std::int16_t y, std::uint16_t width,
                          std::uint16_t height, std::uint32_t background, bool overrideRedirect) {
    const xcb_window_t window = xcb_generate_id(session.connection);
    const std::uint32_t values[] = {background, overrideRedirect ? 1u : 0u, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(session.connection, XCB_COPY_FROM_PARENT, window, session.screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, session.screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    return window;
}

// Takes CLIPBOARD; `answer` is empty for an owner that never answers.
int Own(const std::string* answer, int delayMs) {
    const Session session = Connect();
    xcb_connection_t* c = session.connection;
    const xcb_window_t window = CreateWindow(session, 0, 0, 1, 1, 0, true);
    const xcb_atom_t clipboard = Intern(c, "CLIPBOARD");
    const xcb_atom_t targets = Intern(c, "TARGETS");
    const xcb_atom_t utf8 = Intern(c, "UTF8_STRING");
    // A timestamp for the ownership: the server's time from a property change.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    xcb_timestamp_t now = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool isProperty = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
        if (isProperty) now = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (isProperty) break;
    }
    xcb_set_selection_owner(c, window, clipboard, now);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    if (!owner || owner->owner != window) Fail("could not take the CLIPBOARD selection");
    std::free(owner);
    std::puts("owning");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const int type = event->response_type & 0x7F;
        if (type == XCB_SELECTION_CLEAR) return 0;
        if (type == XCB_SELECTION_REQUEST && !answer) {
            // Said, so that a test knows the requestor is now waiting.
            std::puts("left unanswered");
            std::fflush(stdout);
        }
        if (type == XCB_SELECTION_REQUEST && answer) {
            const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
            if (request.target == targets) {
                const xcb_atom_t offered[] = {targets, utf8};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                    offered);
            } else if (request.target == utf8) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                                    static_cast<std::uint32_t>(answer->size()), answer->data());
            } else {
                property = XCB_NONE;
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request.time;
            notify.requestor = request.requestor;
            notify.selection = request.selection;
            notify.target = request.target;
            notify.property = property;
            xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(c);
            std::printf("answered %s\n", request.target == targets ? "TARGETS"
                                          : request.target == utf8 ? "UTF8_STRING"
                                                                   : "with a refusal");
            std::fflush(stdout);
        }
        std::free(event);
    }
    Fail("lost the connection to the X server");
}

int Cover(int x, int y, int width, int height, int ms) {
    const Session session = Connect();
    const xcb_window_t window = CreateWindow(session, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                             static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                                             0xFF0000, true);
    xcb_map_window(session.connection, window);
    // A round trip, so that the window is up before the wait begins.
    std::free(xcb_get_input_focus_reply(session.connection, xcb_get_input_focus(session.connection), nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    xcb_destroy_window(session.connection, window);
    std::free(xcb_get_input_focus_reply(session.connection, xcb_get_input_focus(session.connection), nullptr));
    xcb_disconnect(session.connection);
    return 0;
}

int Number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') Fail("not a number");
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "silent-owner" && argc == 2) return Own(nullptr, 0);
    if (command == "slow-owner" && argc == 4) {
        const std::string text = argv[3];
        return Own(&text, Number(argv[2]));
    }
    if (command == "cover" && argc == 7) {
        return Cover(Number(argv[2]), Number(argv[3]), Number(argv[4]), Number(argv[5]), Number(argv[6]));
    }
    std::fprintf(stderr, "usage: x_peer silent-owner | slow-owner MS TEXT | cover X Y W H MS\n");
    return 2;
}
