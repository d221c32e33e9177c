#include "ui/x11_selection.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/clipboard.h"

// Last: Xlib's macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace trelo::ui {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const noexcept { std::free(pointer); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeDeleter>;

struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};

// The display that Qt paints on, so that `-display` on the command line is
// honoured as well as DISPLAY.
const char* QtDisplayName() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display ? DisplayString(display) : nullptr;
}

enum AtomName : std::size_t { kClipboard, kTargets, kIncr, kUtf8String, kUtf8Plain, kString, kText, kProperty, kAtomCount };
constexpr std::array<std::string_view, kAtomCount> kAtomNames = {
    "CLIPBOARD", "TARGETS", "INCR", "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "TRELO_CLIPBOARD",
};

// One conversation with the selection's owner: a window of its own to receive
// the answers in a property, on a connection of its own.
class SelectionReader {
public:
    explicit SelectionReader(std::chrono::milliseconds answerTime) : answerTime_(answerTime) {
        int screenNumber = 0;
        connection_.reset(xcb_connect(QtDisplayName(), &screenNumber));
        if (xcb_connection_has_error(connection_.get())) throw ClipboardError();
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_.get()));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem == 0) throw ClipboardError();

        window_ = xcb_generate_id(connection_.get());
        const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_.get(), XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);

        std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
        for (std::size_t i = 0; i < kAtomCount; ++i) {
            cookies[i] = xcb_intern_atom(connection_.get(), 0, static_cast<std::uint16_t>(kAtomNames[i].size()),
                                         kAtomNames[i].data());
        }
        for (std::size_t i = 0; i < kAtomCount; ++i) {
            Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_.get(), cookies[i], nullptr));
            if (!reply) throw ClipboardError();
            atoms_[i] = reply->atom;
        }
    }

    std::optional<std::string> Read() {
        Owned<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            connection_.get(), xcb_get_selection_owner(connection_.get(), atoms_[kClipboard]), nullptr));
        if (!owner) throw ClipboardError();
        if (owner->owner == XCB_NONE) return std::nullopt;

        if (!Convert(atoms_[kTargets])) return std::nullopt;
        const std::optional<xcb_atom_t> target = ChooseTextTarget(TakeProperty());
        if (!target) return std::nullopt;
        if (!Convert(*target)) return std::string();
        return TakeText();
    }

private:
    struct Value {
        xcb_atom_t type = XCB_NONE;
        std::uint8_t format = 0;
        std::string bytes;
    };

    // Asks the owner to put the selection as `target` into the property;
    // returns whether it did. Throws when it does not answer in time.
    bool Convert(xcb_atom_t target) {
        xcb_convert_selection(connection_.get(), window_, atoms_[kClipboard], target, atoms_[kProperty],
                              XCB_CURRENT_TIME);
        xcb_flush(connection_.get());
        const Owned<xcb_generic_event_t> event = WaitFor([this](const xcb_generic_event_t& any) {
            if ((any.response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
            return reinterpret_cast<const xcb_selection_notify_event_t&>(any).requestor == window_;
        });
        return reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property != XCB_NONE;
    }

    // The property's whole value, deleted from the window once read.
    Value TakeProperty() {
        Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_.get(),
            xcb_get_property(connection_.get(), 1, window_, atoms_[kProperty], XCB_GET_PROPERTY_TYPE_ANY, 0,
                             std::numeric_limits<std::uint32_t>::max() / 4),
            nullptr));
        if (!reply) throw ClipboardError();
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        return Value{reply->type, reply->format, std::string(data, static_cast<std::size_t>(std::max(length, 0)))};
    }

    // The text in the property, also when the owner hands a large one over
    // in pieces (INCR): each piece comes after the previous one was deleted,
    // and an empty piece ends it.
    std::string TakeText() {
        Value value = TakeProperty();
        if (value.type != atoms_[kIncr]) return Decode(value);
        std::string bytes;
        xcb_atom_t type = XCB_NONE;
        for (;;) {
            WaitFor([this](const xcb_generic_event_t& any) {
                if ((any.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(any);
                return notify.window == window_ && notify.atom == atoms_[kProperty] &&
                       notify.state == XCB_PROPERTY_NEW_VALUE;
            });
            Value piece = TakeProperty();
            if (piece.bytes.empty()) break;
            type = piece.type;
            bytes += piece.bytes;
        }
        return Decode(Value{type, 8, std::move(bytes)});
    }

    std::optional<xcb_atom_t> ChooseTextTarget(const Value& targets) const {
        if (targets.format != 32) return std::nullopt;
        std::vector<xcb_atom_t> offered(targets.bytes.size() / sizeof(xcb_atom_t));
        std::memcpy(offered.data(), targets.bytes.data(), offered.size() * sizeof(xcb_atom_t));
        for (const AtomName preferred : {kUtf8String, kUtf8Plain, kString, kText}) {
            for (const xcb_atom_t atom : offered) {
                if (atom == atoms_[preferred]) return atom;
            }
        }
        return std::nullopt;
    }

    // STRING is Latin-1; UTF-8 otherwise, which also reads the ASCII of a
    // compound text.
    std::string Decode(const Value& value) const {
        if (value.type != atoms_[kString]) return value.bytes;
        return QString::fromLatin1(value.bytes.data(), static_cast<qsizetype>(value.bytes.size())).toStdString();
    }

    // The next event of this connection that `wanted` accepts. Meanwhile the
    // program's own events go on, except user input, which waits its turn.
    template <typename Wanted>
    Owned<xcb_generic_event_t> WaitFor(Wanted wanted) {
        const QDeadlineTimer deadline(answerTime_);
        QEventLoop loop;
        QSocketNotifier readable(xcb_get_file_descriptor(connection_.get()), QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer expiry;
        expiry.setSingleShot(true);
        QObject::connect(&expiry, &QTimer::timeout, &loop, &QEventLoop::quit);
        for (;;) {
            while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection_.get())}) {
                if (wanted(*event)) return event;
            }
            if (xcb_connection_has_error(connection_.get()) || deadline.hasExpired()) throw ClipboardError();
            expiry.start(std::chrono::milliseconds(deadline.remainingTime()));
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }

    std::chrono::milliseconds answerTime_;
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection_;
    xcb_window_t window_ = XCB_NONE;
    std::array<xcb_atom_t, kAtomCount> atoms_{};
};

}  // namespace

std::optional<std::string> ReadX11ClipboardText(std::chrono::milliseconds answerTime) {
    SelectionReader reader(answerTime);
    return reader.Read();
}

}  // namespace trelo::ui
